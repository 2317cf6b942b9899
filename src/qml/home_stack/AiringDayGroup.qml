import QtQuick
import QtQuick.Controls
import Ketra

// One day of the airing tab: its header, pinned under the page header (`pinTop`) while the
// day's cards scroll by and pushed away by the next day's header, and the grid of its cards.
// A day without entries shows nothing.
Item {
    id: group

    property AiringSchedulePageState pageState: null
    property int dayIndex: 0
    readonly property var model: pageState ? pageState.day(dayIndex) : null
    // Named from the clock each time the group is built.
    readonly property string title: pageState ? pageState.dayTitle(dayIndex) : ""
    property Flickable flickable
    property real pinTop: 0
    readonly property alias dayHeader: dayHeader

    width: parent ? parent.width : 0
    height: visible ? dayHeader.height + grid.height : 0
    visible: model !== null && model.count > 0

    CardGrid {
        id: grid
        y: dayHeader.height
        width: group.width
        height: contentHeight
        interactive: false
        model: group.model
        footerHeight: 8
        reuseItems: false
        cacheBuffer: 0
    }

    Rectangle {
        id: dayHeader
        objectName: "dayHeader"
        // Drawn one unit higher than its place while pinned, so no seam shows above it.
        readonly property real pinnedY: group.flickable ? group.flickable.contentY + group.pinTop - 1 - group.y : 0
        y: Math.max(0, Math.min(pinnedY, group.height - height))
        z: 1
        width: group.width
        height: row.implicitHeight + 16
        color: Theme.pageBackground

        Item {
            id: row
            x: 16
            y: 8
            width: parent.width - 32
            implicitHeight: Math.max(dayTitle.implicitHeight, total.implicitHeight)

            Text {
                id: dayTitle
                objectName: "dayTitle"
                anchors.left: parent.left
                anchors.right: total.left
                anchors.verticalCenter: parent.verticalCenter
                text: group.title
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: 18
                font.bold: true
                lineHeight: 1.25
                elide: Text.ElideRight
            }
            Text {
                id: total
                objectName: "dayTotal"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: group.pageState ? group.pageState.totalText(group.model ? group.model.count : 0) : ""
                color: Theme.secondaryText
                font.family: Theme.fontFamily
                font.pixelSize: 12

                HoverHandler { id: totalHover }
                ToolTip.visible: totalHover.hovered
                ToolTip.text: text
            }
        }
    }
}
