import QtQuick
import QtQuick.Controls
import Ketra

// One title to continue: cover, title, "EP 3", the time left and a bar of the part watched.
// A tap opens the player at that episode (it continues from the saved place); right-click or
// the small cross offers "Remove".
RippleTap {
    id: card
    required property int index
    required property string title
    required property string cover
    required property int episode
    required property string episodeText
    required property real progress
    required property string timeLeft
    required property var record
    property ContinueWatchingModel model: null

    width: 280
    height: 88
    cornerRadius: 4
    color: Theme.surface
    onTapped: Router.push("ketra://anime/player", card.record, card.episode)

    Image {
        id: coverImage
        x: 8
        y: 8
        width: 52
        height: 72
        fillMode: Image.PreserveAspectCrop
        source: card.cover
        asynchronous: true
        sourceSize: Qt.size(104, 144)
    }
    Column {
        anchors.left: coverImage.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 32
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Text {
            width: parent.width
            text: card.title
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: Font.Medium
            elide: Text.ElideRight
            maximumLineCount: 2
            wrapMode: Text.Wrap
        }
        Row {
            spacing: 10
            Text {
                text: card.episodeText
                color: Theme.primary
                font.family: Theme.fontFamily
                font.pixelSize: 12
                font.bold: true
            }
            Text {
                text: card.timeLeft
                color: Theme.secondaryText
                font.family: Theme.fontFamily
                font.pixelSize: 12
            }
        }
    }
    Rectangle {
        anchors.left: coverImage.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 12
        y: parent.height - 12
        height: 3
        radius: 1.5
        color: Theme.divider
        Rectangle {
            width: parent.width * Math.max(0, Math.min(1, card.progress))
            height: parent.height
            radius: parent.radius
            color: Theme.primary
        }
    }
    SmallCircleButton {
        objectName: "continueRemove"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 2
        icon: "close"
        iconSize: 12
        padding: 6
        color: "transparent"
        iconColor: Theme.secondaryText
        ToolTip.visible: removeHover.hovered
        ToolTip.text: "Remove"
        ToolTip.delay: 500
        onTapped: card.model.remove(card.index)
        HoverHandler { id: removeHover }
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: menu.popup()
    }
    Menu {
        id: menu
        MenuItem {
            text: "Remove"
            onTriggered: card.model.remove(card.index)
        }
    }
}
