import QtQuick
import Ketra

// The carousel of the airing tab: pages 0.8 of the width, endless in both directions, snapping
// to a page, the centred page at full size and the others smaller by their distance from it
// (CarouselRule). It does not advance by itself. Absent without entries.
Item {
    id: root

    property var model: null
    readonly property alias view: view

    height: visible ? 148 + 16 : 0
    visible: model !== null && model.count > 0

    PathView {
        id: view
        objectName: "carousel"
        y: 8
        width: root.width
        height: 148
        clip: true
        model: root.model

        readonly property real pageWidth: width * 0.8
        readonly property real pathLength: Math.max(1, count) * pageWidth

        snapMode: PathView.SnapOneItem
        highlightRangeMode: PathView.StrictlyEnforceRange
        preferredHighlightBegin: 0.5
        preferredHighlightEnd: 0.5
        maximumFlickVelocity: 4000

        path: Path {
            startX: (view.width - view.pathLength) / 2
            startY: view.height / 2
            PathLine { x: (view.width + view.pathLength) / 2; y: view.height / 2 }
        }

        delegate: CarouselPage {
            required property QtObject record
            entry: record
            width: view.pageWidth
            height: view.height
            scale: CarouselRule.scale((x + width / 2 - view.width / 2) / view.pageWidth)
        }
    }
}
