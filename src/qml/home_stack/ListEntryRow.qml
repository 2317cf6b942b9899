import QtQuick
import Ketra

// One list entry: the cover, the title, progress "7 / 12" and the score. A tap opens the title's
// detail page; "Edit" asks the list to open its editor on this entry.
Item {
    id: row
    required property int index
    required property QtObject record
    required property int mediaId
    required property string title
    required property string cover
    required property string progress
    required property real score

    signal editRequested(int row)

    RippleTap {
        objectName: "entryOpen"
        anchors.fill: parent
        cornerRadius: 2
        color: Theme.background
        onTapped: Router.push("ketra://anime/detail", row.record)
    }

    Image {
        id: coverImage
        x: 8
        y: 8
        width: 52
        height: 72
        fillMode: Image.PreserveAspectCrop
        source: row.cover
        asynchronous: true
        sourceSize: Qt.size(104, 144)
    }
    Column {
        anchors.left: coverImage.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: editButton.width + 24
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Text {
            objectName: "entryTitle"
            width: parent.width
            text: row.title
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 15
            font.weight: Font.Medium
            elide: Text.ElideRight
            maximumLineCount: 2
            wrapMode: Text.Wrap
        }
        Row {
            spacing: 16
            Text {
                objectName: "entryProgress"
                text: row.progress
                color: Theme.primary
                font.family: Theme.fontFamily
                font.pixelSize: 13
            }
            Text {
                visible: row.score > 0
                text: "★ " + row.score
                color: Theme.secondaryText
                font.family: Theme.fontFamily
                font.pixelSize: 13
            }
        }
    }

    // Over the row's own tap area, so that its tap is the button's alone.
    TextButton {
        id: editButton
        objectName: "entryEdit"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: "Edit"
        quiet: true
        onTapped: row.editRequested(row.index)
    }
}
