import QtQuick
import Ketra

// The top section: the cover, and beside it the title, the status and "ADD TO LIST", aligned
// at the bottom, over a box in the background colour that fills the lower 70 %.
Item {
    id: top
    objectName: "detailTop"
    property AnimeDetailPageState pageState

    height: row.height + 30

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: parent.height * 0.7
        color: Theme.background
    }

    Item {
        id: row
        x: 15
        y: 15
        width: top.width - 30
        height: Math.max(cover.height, info.height)

        Image {
            id: cover
            objectName: "detailCover"
            width: 136
            height: implicitWidth > 0 ? width * implicitHeight / implicitWidth : width * 1.42
            anchors.bottom: parent.bottom
            source: top.pageState.cover
            sourceSize.width: 272
            fillMode: Image.PreserveAspectFit
            asynchronous: true
        }

        Column {
            id: info
            x: cover.width + 16
            width: Math.max(0, row.width - x - 16)
            anchors.bottom: parent.bottom
            spacing: 4

            Text {
                objectName: "detailTitle"
                width: parent.width
                text: top.pageState.title
                color: Theme.primary
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.bold: true
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
            Text {
                objectName: "detailStatus"
                width: parent.width
                text: top.pageState.status
                color: Theme.secondaryText
                font.family: Theme.fontFamily
                font.pixelSize: 12
            }
            ListButton {
                width: parent.width
                record: top.pageState.record
            }
        }
    }
}
