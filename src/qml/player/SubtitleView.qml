import QtQuick
import Ketra

// The cue that is due, drawn by the application: white with a black outline on a band of
// black at 60 %. It lets pointer input through to the player beneath.
Item {
    id: view
    property string text: ""
    property bool fullScreen: false
    /// The factor of the subtitle size setting.
    property real sizeFactor: 1

    enabled: false
    visible: text.length > 0
    implicitHeight: band.height

    Rectangle {
        id: band
        objectName: "subtitleBand"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        width: Math.min(cue.implicitWidth, view.width - 8) + 8
        height: cue.implicitHeight + 4
        color: "#99000000"

        Text {
            id: cue
            objectName: "subtitleText"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, view.width - 16)
            text: view.text
            textFormat: Text.PlainText
            color: "white"
            style: Text.Outline
            styleColor: "black"
            font.family: Theme.fontFamily
            font.pixelSize: Math.round((view.fullScreen ? 18 : 14) * view.sizeFactor)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
}
