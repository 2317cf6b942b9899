import QtQuick
import Ketra

// The characters of the shown page with the pager; the error view with "Retry" when the page's
// request failed; nothing at all while there is no page.
// Tiles are at most 500 wide, 4 apart, each 3.3 times as wide as high.
Rectangle {
    id: section
    objectName: "detailCharacters"
    property AnimeDetailPageState pageState

    readonly property real innerWidth: Math.max(0, width - 40)
    readonly property int columns: CardGridRule.columns(innerWidth, 500, 4)
    readonly property real tileWidth: CardGridRule.tileWidth(innerWidth, columns, 4)

    readonly property bool failed: pageState.charactersError !== ""

    visible: pageState.hasCharacters || failed
    color: Theme.background
    height: visible ? headerRow.height + (failed ? failure.height + 16 : grid.height) + 40 : 0

    Item {
        id: headerRow
        x: 20
        y: 20
        width: section.innerWidth
        height: pager.height

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Characters"
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 18
            font.bold: true
        }
        Row {
            id: pager
            anchors.right: parent.right

            SmallCircleButton {
                objectName: "previousPage"
                icon: "arrow_back"
                iconSize: 20
                padding: 4
                color: "transparent"
                iconColor: section.pageState.previousEnabled ? Theme.icon : Theme.disabled
                onTapped: section.pageState.previousPage()
            }
            Text {
                objectName: "currentPage"
                anchors.verticalCenter: parent.verticalCenter
                leftPadding: 10
                rightPadding: 10
                text: section.pageState.currentPage
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: 14
            }
            SmallCircleButton {
                objectName: "nextPage"
                icon: "arrow_forward"
                iconSize: 20
                padding: 4
                color: "transparent"
                iconColor: section.pageState.nextEnabled ? Theme.icon : Theme.disabled
                onTapped: section.pageState.nextPage()
            }
        }
    }

    ErrorView {
        id: failure
        objectName: "charactersError"
        x: 20
        y: headerRow.y + headerRow.height + 16
        width: section.innerWidth
        height: implicitHeight
        visible: section.failed
        message: section.pageState.charactersError
        onRetry: section.pageState.retryCharacters()
    }

    Grid {
        id: grid
        x: 20
        y: headerRow.y + headerRow.height
        columns: section.columns
        spacing: 4

        Repeater {
            model: section.pageState.characterTiles
            delegate: CharacterTile {
                required property var model
                tile: model
                width: section.tileWidth
                height: section.tileWidth / 3.3
            }
        }
    }
}
