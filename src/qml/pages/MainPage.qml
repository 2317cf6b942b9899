import QtQuick
import QtQuick.Controls
import Ketra

// The main page until its tabs land: the three tab names.
Page {
    background: Rectangle { color: Theme.pageBackground }
    Row {
        anchors.centerIn: parent
        spacing: 32
        Repeater {
            model: ["LATEST RELEASES", "TRENDING NOW", "Airing Schedule"]
            Text {
                text: modelData
                color: index === 1 ? Theme.primary : Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: 20
                font.bold: true
            }
        }
    }
}
