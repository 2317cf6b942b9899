import QtQuick

// The loading view: the application's loading animation, centred.
Item {
    implicitWidth: 64
    implicitHeight: 64

    AnimatedImage {
        anchors.centerIn: parent
        width: 64
        height: 64
        source: "../assets/loading.gif"
        playing: visible
    }
}
