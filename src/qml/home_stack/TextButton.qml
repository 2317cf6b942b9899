import QtQuick
import Ketra

// A small text button: filled in the primary colour, or outlined when `quiet`.
RippleTap {
    id: button
    property string text
    property bool quiet: false

    width: label.implicitWidth + 24
    height: 32
    cornerRadius: 2
    color: quiet ? "transparent" : Theme.primary
    border.width: quiet ? 1 : 0
    border.color: Theme.divider

    Text {
        id: label
        anchors.centerIn: parent
        text: button.text
        color: button.quiet ? Theme.text : Theme.onPrimary
        font.family: Theme.fontFamily
        font.pixelSize: 13
        font.weight: Font.Medium
    }
}
