import QtQuick
import Ketra

// A text button of the player's overlays, white on the dark video.
RippleTap {
    id: button
    property string text: ""
    property bool filled: false
    width: label.implicitWidth + 28
    height: 34
    cornerRadius: 17

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: button.filled ? "#6668AB" : "transparent"
        border.color: button.filled ? "transparent" : Qt.rgba(1, 1, 1, 0.6)
    }
    Text {
        id: label
        anchors.centerIn: parent
        text: button.text
        color: "white"
        font.family: Theme.fontFamily
        font.pixelSize: 14
        font.bold: true
    }
}
