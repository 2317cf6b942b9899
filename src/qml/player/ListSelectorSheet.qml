import QtQuick
import QtQuick.Controls.impl
import Ketra

// The list selector: a title, then a grid of cells over one of the controller's lists, the
// choice in force marked and scrolled into view, watched episodes ticked; a click chooses the
// item and closes the sheet at once. Closed by a click outside, not by dragging. Over the
// subtitles it also offers the subtitle size. As tall as its cells, up to a limit.
BottomSheet {
    id: sheet
    objectName: "listSelector"
    property PlayerPageState controller: null
    property int selector: -1
    property SelectorModel items: null
    readonly property int count: items ? items.count : 0
    readonly property bool sizes: selector === EpisodeChooser.Subtitles
    readonly property string title: ["Providers", "Episodes", "Sources", "Subtitles", "Audio"][selector] || ""

    dragToClose: false

    function openFor(chosen) {
        selector = chosen
        items = controller.selectors.items(chosen)
        open()
        showCurrent()
    }

    function showCurrent() {
        if (items && items.currentRow >= 0)
            grid.positionViewAtIndex(items.currentRow, GridView.Center)
    }

    onOpened: showCurrent()

    Item {
        width: parent.width
        height: heading.height + (sheet.count === 0 ? 100 : Math.min(430, grid.contentHeight + 16))
                + (sheet.sizes ? sizeBar.height : 0)

        Text {
            id: heading
            objectName: "selectorTitle"
            x: 16 + 8
            height: 48
            verticalAlignment: Text.AlignBottom
            bottomPadding: 4
            text: sheet.title
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 18
            font.bold: true
        }

        Text {
            visible: sheet.count === 0
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: (heading.height - (sheet.sizes ? sizeBar.height : 0)) / 2
            text: "No Data"
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 36
        }

        GridView {
            id: grid
            objectName: "selectorGrid"
            visible: sheet.count > 0
            anchors.fill: parent
            anchors.margins: 16
            anchors.topMargin: heading.height + 8
            anchors.bottomMargin: sheet.sizes ? sizeBar.height : 8
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            readonly property int columns: Math.max(1, Math.ceil((width + 8) / (180 + 8)))
            cellWidth: width / columns
            cellHeight: (cellWidth - 8) / 3.8 + 8
            model: sheet.items

            delegate: RippleTap {
                id: cell
                objectName: "selectorCell_" + index
                readonly property bool current: model.current
                readonly property bool watched: model.watched
                width: grid.cellWidth - 8
                height: grid.cellHeight - 8
                cornerRadius: 2
                color: current ? Theme.primary : Theme.background

                Row {
                    anchors.fill: parent
                    anchors.leftMargin: 6 + 8
                    anchors.rightMargin: 6
                    spacing: 4
                    IconImage {
                        id: tick
                        objectName: "watchedMark"
                        visible: cell.watched
                        anchors.verticalCenter: parent.verticalCenter
                        width: 16
                        height: 16
                        sourceSize: Qt.size(32, 32)
                        source: "../assets/check.svg"
                        color: cell.current ? Theme.onPrimary : Theme.primary
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - (extra.visible ? extra.width + arrow.width + 8 : 0) - (tick.visible ? tick.width + 4 : 0)
                        text: model.text
                        color: cell.current ? Theme.onPrimary : Theme.text
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        font.weight: Font.Medium
                        maximumLineCount: 2
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                    }
                    Text {
                        id: extra
                        visible: model.detail.length > 0
                        anchors.verticalCenter: parent.verticalCenter
                        text: model.detail
                        color: cell.current ? Theme.onPrimary : Theme.secondaryText
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                    }
                    IconImage {
                        id: arrow
                        visible: extra.visible
                        anchors.verticalCenter: parent.verticalCenter
                        width: 16
                        height: 16
                        sourceSize: Qt.size(32, 32)
                        source: "../assets/chevron_right.svg"
                        color: cell.current ? Theme.onPrimary : Theme.secondaryText
                    }
                }
                onTapped: {
                    sheet.controller.selectors.choose(sheet.selector, index)
                    sheet.close()
                }
            }
        }
    
        Row {
            id: sizeBar
            objectName: "subtitleSizes"
            visible: sheet.sizes
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.leftMargin: 16 + 8
            height: 52
            spacing: 8

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Subtitle size"
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.weight: Font.Medium
            }
            Repeater {
                model: sheet.controller ? sheet.controller.tracks.subtitleSizes : []
                RippleTap {
                    required property int index
                    required property string modelData
                    readonly property bool current: sheet.controller && sheet.controller.tracks.subtitleSize === index
                    objectName: "subtitleSize_" + index
                    anchors.verticalCenter: parent.verticalCenter
                    width: sizeName.implicitWidth + 24
                    height: 32
                    cornerRadius: 16
                    color: current ? Theme.primary : Theme.background
                    Text {
                        id: sizeName
                        anchors.centerIn: parent
                        text: modelData
                        color: parent.current ? Theme.onPrimary : Theme.text
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                    }
                    onTapped: sheet.controller.tracks.subtitleSize = index
                }
            }
        }
    }
}
