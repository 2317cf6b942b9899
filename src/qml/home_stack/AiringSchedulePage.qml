import QtQuick
import Ketra

// The airing schedule tab; its screen comes with the schedule.
Rectangle {
    objectName: "airingSchedulePage"
    color: Theme.pageBackground

    Text {
        anchors.centerIn: parent
        text: "Airing Schedule"
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: 24
        font.bold: true
    }
}
