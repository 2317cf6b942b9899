import QtQuick
import QtQuick.Controls
import Ketra

// A modal bottom sheet: anchored to the bottom edge, at most 640 wide and centred on wide
// windows, as tall as its content (scrolling when taller than the window allows), closed by a
// click outside, Esc, or a drag down (unless `dragToClose` is false).
Popup {
    id: sheet

    default property alias sheetData: body.data
    property color sheetColor: Theme.pageBackground
    property real dragOffset: 0
    /// Whether a drag down closes the sheet.
    property bool dragToClose: true

    parent: Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: parent ? Math.min(640, parent.width) : 640
    height: parent ? Math.min(body.implicitHeight, parent.height * 0.9) : body.implicitHeight
    x: parent ? (parent.width - width) / 2 : 0
    // The transitions move `slide`, never `y`, so that the binding of `y` survives a close and
    // the sheet opens again in its place.
    property real slide: 0
    y: (parent ? parent.height - height : 0) + dragOffset + slide

    onClosed: dragOffset = 0

    background: Rectangle { color: sheet.sheetColor }

    enter: Transition {
        NumberAnimation { property: "slide"; from: sheet.height; to: 0; duration: 200; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "slide"; from: 0; to: sheet.height; duration: 200; easing.type: Easing.InCubic }
    }

    contentItem: Flickable {
        id: scroller
        clip: true
        contentWidth: width
        contentHeight: body.implicitHeight
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: body
            width: scroller.width
        }

        DragHandler {
            id: dragDown
            target: null
            xAxis.enabled: false
            enabled: sheet.dragToClose && scroller.contentY <= 0
            onTranslationChanged: sheet.dragOffset = Math.max(0, translation.y)
            onActiveChanged: {
                if (active)
                    return
                if (sheet.dragOffset > Math.min(120, sheet.height / 3))
                    sheet.close()
                else
                    sheet.dragOffset = 0
            }
        }
    }
}
