import QtQuick
import Ketra

// The error view: the face "Σ(oﾟдﾟoﾉ)" as a text button, centred; a click emits `retry`.
Item {
    id: view
    signal retry()

    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight

    RippleTap {
        id: button
        objectName: "errorFace"
        anchors.centerIn: parent
        padding: 8
        cornerRadius: 4
        onTapped: view.retry()

        Text {
            text: "Σ(oﾟдﾟoﾉ)"
            color: Theme.primary
            font.family: Theme.fontFamily
            font.pixelSize: 36
        }
    }
}
