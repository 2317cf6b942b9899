import QtQuick
import Ketra

// The synopsis: "Intro" and the description rendered as HTML.
Rectangle {
    id: intro
    objectName: "detailIntro"
    property AnimeDetailPageState pageState

    color: Theme.background
    height: column.height + 40

    Column {
        id: column
        x: 20
        y: 20
        width: intro.width - 40
        spacing: 5

        Text {
            text: "Intro"
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 18
            font.bold: true
        }
        DescriptionText {
            objectName: "detailDescription"
            visible: intro.pageState.description !== ""
            width: parent.width
            html: intro.pageState.description
            font.pixelSize: 15
            lineHeight: 1.5
        }
    }
}
