import QtQuick
import Ketra

// The trending tab: the AniList catalogue as a grid of cards under a pinned header with the
// search and filter buttons; the filter panel opens as a bottom sheet.
Item {
    id: page
    objectName: "seasonPage"
    readonly property alias pageState: seasonState
    readonly property alias grid: grid
    readonly property alias filterPanel: panel

    function showFilterPanel() { panel.open() }

    SeasonPageState {
        id: seasonState
        onScrollToTopRequested: grid.scrollToTop()
    }

    RefreshWrapper {
        id: wrapper
        anchors.fill: parent
        source: seasonState
        flickable: grid

        CardGrid {
            id: grid
            objectName: "seasonGrid"
            anchors.fill: parent
            model: seasonState.model
            headerHeight: header.maxHeight
            footerHeight: 8 + trailing.height
        }

        SliverSizedBoxH80WithNavBarHeight { id: trailing; visible: false }

        PinedHeader {
            id: header
            width: parent.width
            flickable: grid
            title: "TRENDING NOW"
            showFilter: true
            onFilterTapped: page.showFilterPanel()
        }
    }

    FilterPanel {
        id: panel
        pageState: seasonState
    }
}
