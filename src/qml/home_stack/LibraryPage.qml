import QtQuick
import QtQuick.Controls
import Ketra

// The Library tab: a column of sections that scrolls as one. The AniList lists are the first
// section; other sections take their place in the column.
Flickable {
    id: page
    objectName: "libraryPage"
    readonly property alias listsSection: lists
    readonly property alias localSection: local

    contentHeight: sections.height + 96
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}
    // Coming back from the player: what was watched moves the cards.
    onVisibleChanged: if (visible) local.libraryState.refresh()

    Column {
        id: sections
        x: 16
        y: 16
        width: page.width - 32
        spacing: 16

        ContinueWatchingSection { width: parent.width }
        LibraryListsSection {
            id: lists
            width: parent.width
            viewTop: page.contentY - sections.y - y
            viewHeight: page.height
        }
        LocalLibrarySection { id: local; width: parent.width }
    }
}
