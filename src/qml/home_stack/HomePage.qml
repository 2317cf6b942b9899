import QtQuick
import Ketra

// The latest releases tab: the Enime releases as a grid of cards under a pinned header, with
// pull-to-refresh and further pages at the end of the list.
Item {
    id: page
    objectName: "homePage"
    readonly property alias pageState: homeState
    readonly property alias grid: grid

    HomePageState {
        id: homeState
        onScrollToTopRequested: grid.scrollToTop()
    }

    RefreshWrapper {
        id: wrapper
        anchors.fill: parent
        source: homeState
        flickable: grid

        CardGrid {
            id: grid
            objectName: "homeGrid"
            anchors.fill: parent
            model: homeState.model
            maxTileWidth: CardGridRule.homeMaxTileWidth
            aspectRatio: CardGridRule.homeAspectRatio
            headerHeight: header.maxHeight
            footerHeight: 8 + trailing.height
            lead: Component { ContinueWatchingRow { topPadding: 8 } }
        }

        SliverSizedBoxH80WithNavBarHeight { id: trailing; visible: false }

        PinedHeader {
            id: header
            width: parent.width
            flickable: grid
            title: "LATEST RELEASES"
        }
    }
}
