import QtQuick
import Ketra

// A series on this computer: cover, title, "12 files · EP 1–12" and how many are unwatched;
// a series whose folder is not there now is dimmed and marked offline. The corner button (or a
// right click) asks for the series' sheet.
RippleTap {
    id: card
    required property int index
    required property string seriesKey
    required property string parsedName
    required property string reason
    required property real score
    required property bool manual
    required property string title
    required property string cover
    required property string summary
    required property int unwatched
    required property bool offline

    signal detailsWanted()

    width: 150
    height: coverBox.height + texts.height + 12

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: card.detailsWanted()
    }
    cornerRadius: 4
    color: Theme.background

    Rectangle {
        id: coverBox
        width: parent.width
        height: 210
        radius: 4
        color: Theme.divider
        clip: true
        opacity: card.offline ? 0.45 : 1
        Image {
            anchors.fill: parent
            fillMode: Image.PreserveAspectCrop
            source: card.cover
            asynchronous: true
            sourceSize: Qt.size(300, 420)
        }
    }
    Rectangle {
        visible: card.unwatched > 0 && !card.offline
        anchors.top: coverBox.top
        anchors.right: coverBox.right
        anchors.margins: 6
        width: badge.implicitWidth + 12
        height: 22
        radius: 11
        color: Theme.primary
        Text {
            id: badge
            anchors.centerIn: parent
            text: card.unwatched + " unwatched"
            color: Theme.onPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 11
            font.weight: Font.Medium
        }
    }
    Rectangle {
        visible: card.offline
        anchors.centerIn: coverBox
        width: offlineText.implicitWidth + 16
        height: 24
        radius: 12
        color: "#cc000000"
        Text {
            id: offlineText
            anchors.centerIn: parent
            text: "Offline"
            color: "white"
            font.family: Theme.fontFamily
            font.pixelSize: 12
        }
    }
    RippleTap {
        objectName: "seriesDetails_" + card.index
        anchors.bottom: coverBox.bottom
        anchors.right: coverBox.right
        anchors.margins: 6
        width: 28
        height: 28
        cornerRadius: 14
        color: "#99000000"
        onTapped: card.detailsWanted()
        Text {
            anchors.centerIn: parent
            text: "\u22EF"
            color: "white"
            font.family: Theme.fontFamily
            font.pixelSize: 16
            font.bold: true
        }
    }
    Column {
        id: texts
        anchors.top: coverBox.bottom
        anchors.topMargin: 6
        width: parent.width
        spacing: 2
        Text {
            width: parent.width
            text: card.title
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: Font.Medium
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            text: card.summary
            color: Theme.secondaryText
            font.family: Theme.fontFamily
            font.pixelSize: 12
            elide: Text.ElideRight
        }
    }
}
