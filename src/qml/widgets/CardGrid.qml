import QtQuick
import Ketra

// A scrolling grid of VideoCards (`buildList`): margins of 16 left and right and 8 above and
// below, 8 between tiles, as many columns as keep tiles at most `maxTileWidth` wide, each tile's
// width `aspectRatio` times its height. `headerHeight` leaves room for a pinned header above the
// first row and `footerHeight` room below the last; `lead`, when given, sits between the header's
// room and the first row and scrolls with the grid. An empty model shows nothing.
GridView {
    id: grid

    property real maxTileWidth: CardGridRule.seasonMaxTileWidth
    property real aspectRatio: CardGridRule.seasonAspectRatio
    property real headerHeight: 0
    property real footerHeight: 0
    property Component lead: null
    readonly property real spacing: CardGridRule.spacing
    readonly property real innerWidth: Math.max(0, width - 32)
    readonly property int columns: CardGridRule.columns(innerWidth, maxTileWidth, spacing)
    readonly property real tileWidth: CardGridRule.tileWidth(innerWidth, columns, spacing)
    readonly property real tileHeight: aspectRatio > 0 ? tileWidth / aspectRatio : 0

    function scrollToTop() {
        toTop.from = contentY
        toTop.to = originY
        toTop.restart()
    }

    leftMargin: 16
    cellWidth: tileWidth + spacing
    cellHeight: tileHeight + spacing
    boundsBehavior: Flickable.DragOverBounds
    flickableDirection: Flickable.VerticalFlick
    cacheBuffer: Math.max(0, height)
    reuseItems: true

    header: Item {
        width: grid.width
        height: grid.headerHeight + 8 + (leadLoader.item ? leadLoader.item.height : 0)
        // A lead that appears or goes while the top is in view keeps the top in view.
        onHeightChanged: if (!grid.moving && grid.contentY < grid.originY + height) Qt.callLater(grid.positionViewAtBeginning)
        Loader {
            id: leadLoader
            x: -grid.leftMargin
            y: grid.headerHeight
            width: grid.width
            sourceComponent: grid.lead
        }
    }
    footer: Item {
        width: grid.width
        height: grid.footerHeight
    }

    delegate: Item {
        required property QtObject record
        width: grid.cellWidth
        height: grid.cellHeight

        VideoCard {
            width: grid.tileWidth
            height: grid.tileHeight
            record: parent.record
        }
    }

    NumberAnimation {
        id: toTop
        target: grid
        property: "contentY"
        duration: 200
        easing.type: Easing.InOutSine
    }
}
