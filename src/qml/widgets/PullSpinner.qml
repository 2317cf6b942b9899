import QtQuick
import Ketra

// The pull-to-refresh indicator of `flickable`: follows a pull down past the top, emits `pulled`
// when a drag ends beyond the threshold, and turns while `held` (the refresh runs).
Rectangle {
    id: spinner
    objectName: "pullSpinner"
    property Flickable flickable: null
    property real topInset: 0
    property bool held: false
    readonly property real pullDistance: flickable ? Math.max(0, flickable.originY - flickable.contentY) : 0
    readonly property real pullThreshold: 72
    signal pulled()

    Connections {
        target: spinner.flickable
        function onDragEnded() {
            if (spinner.pullDistance >= spinner.pullThreshold)
                spinner.pulled()
        }
    }

    visible: held || pullDistance > 0
    width: 36
    height: 36
    radius: 18
    color: Theme.background
    x: ((parent ? parent.width : 0) - width) / 2
    y: topInset + 56 + 15 + (held ? 24 : Math.min(pullDistance, pullThreshold) / 3)
    opacity: held ? 1 : Math.min(1, pullDistance / pullThreshold)

    Spinner {
        anchors.fill: parent
        anchors.margins: 9
        color: Theme.primary
        strokeWidth: 2.5
        running: spinner.held
        rotation: spinner.held ? 0 : spinner.pullDistance * 3
    }
}
