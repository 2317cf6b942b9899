import QtQuick
import Ketra

// The pinned header of the home and season tabs: `title` in bold (24 open, 20 collapsed), moving
// up as the header collapses, and at the right a search button (pushes "ketra://search") and,
// when `showFilter`, a filter button 8 units further right that emits `filterTapped`.
StackSliverPinnedHeader {
    id: header

    property string title: ""
    property bool showFilter: false
    readonly property color buttonColor: mix(Theme.background, Theme.pageBackground, t)

    signal filterTapped()

    Text {
        objectName: "headerTitle"
        y: 78 * (1 - header.t) + 18 + header.topInset
        text: header.title
        color: Theme.text
        font.family: Theme.fontFamily
        font.bold: true
        font.pixelSize: 24 - 4 * header.t
        lineHeight: 1.25
    }

    Row {
        anchors.right: parent.right
        y: header.topInset + 12
        spacing: 8

        SmallCircleButton {
            objectName: "searchButton"
            icon: "search"
            color: header.buttonColor
            onTapped: Router.push("ketra://search")
        }
        SmallCircleButton {
            objectName: "filterButton"
            visible: header.showFilter
            icon: "filter"
            color: header.buttonColor
            onTapped: header.filterTapped()
        }
    }
}
