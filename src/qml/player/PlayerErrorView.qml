import QtQuick
import QtQuick.Controls
import Ketra

// Shown when the stream failed: the cover, the player's message and a way to the web player.
CoverMessage {
    id: view
    property bool offersWeb: true
    signal playOnWeb()

    textItem.anchors.verticalCenterOffset: offersWeb ? -(webButton.height + 8) / 2 : 0

    Button {
        id: webButton
        objectName: "playingOnWeb"
        visible: view.offersWeb
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: view.textItem.bottom
        anchors.topMargin: 8
        text: "Playing On Web"
        font.family: Theme.fontFamily
        palette.button: Theme.primary
        palette.buttonText: "white"
        background: Rectangle { color: Theme.primary; radius: 4; implicitHeight: 36; implicitWidth: 120 }
        contentItem: Text {
            text: webButton.text
            color: "white"
            font: webButton.font
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        onClicked: view.playOnWeb()
    }
}
