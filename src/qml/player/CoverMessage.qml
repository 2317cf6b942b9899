import QtQuick
import Ketra

// The record's cover filling the area at 80 % over black, with one centred white line on a dark
// backing.
Rectangle {
    id: cover
    property string source: ""
    property string text: ""
    property alias textItem: line

    color: "black"
    clip: true

    Image {
        anchors.fill: parent
        source: cover.source
        fillMode: Image.PreserveAspectCrop
        opacity: 0.8
        asynchronous: true
    }

    // Covers can be light: the white line keeps a dark backing of its own.
    Rectangle {
        anchors.fill: line
        anchors.margins: -10
        anchors.leftMargin: -16
        anchors.rightMargin: -16
        visible: cover.text.length > 0
        radius: 8
        color: "#A0000000"
    }

    Text {
        id: line
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 32)
        text: cover.text
        color: "white"
        font.family: Theme.fontFamily
        font.pixelSize: 22
        font.bold: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
}
