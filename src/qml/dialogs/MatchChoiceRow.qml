import QtQuick
import Ketra

// One media "Match to…" offers: cover, title, and its year, format and romaji title; a
// candidate of the lookup also shows its score.
RippleTap {
    id: row
    required property int mediaId
    required property string title
    required property string romaji
    required property int year
    required property string format
    required property string cover
    required property real score

    height: 72
    cornerRadius: 2

    Image {
        id: rowCover
        x: 8
        y: 6
        width: 43
        height: 60
        fillMode: Image.PreserveAspectCrop
        source: row.cover
        asynchronous: true
        sourceSize: Qt.size(86, 120)
    }
    Column {
        anchors.left: rowCover.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Text {
            width: parent.width
            text: row.title
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 15
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            text: [row.year > 0 ? row.year : "", row.format, row.romaji !== row.title ? row.romaji : "",
                   row.score >= 0 ? "score " + Math.round(row.score * 100) + "%" : ""]
                  .filter(part => part !== "").join(" \u00B7 ")
            color: Theme.secondaryText
            font.family: Theme.fontFamily
            font.pixelSize: 12
            elide: Text.ElideRight
        }
    }
}
