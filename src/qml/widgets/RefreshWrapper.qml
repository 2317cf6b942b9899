import QtQuick
import Qt5Compat.GraphicalEffects
import Ketra

// Wraps the one scrolling view of a paged list (`flickable`, given as content) and drives the
// page `source` through RefreshWrapperState: the first load after the first frame, pull-to-
// refresh (drag the list down, or F5), the next page at the very end of the list, the floating
// progress badge, and the error view in place of the list when a refresh failed.
Item {
    id: wrapper

    property alias source: rule.source
    property Flickable flickable: null
    property real topInset: 0
    readonly property alias rule: rule
    default property alias contentData: holder.data

    RefreshWrapperState {
        id: rule
        contentFillsView: wrapper.flickable !== null && wrapper.flickable.contentHeight > wrapper.flickable.height
    }

    Component.onCompleted: Qt.callLater(rule.start)

    Item {
        id: holder
        anchors.fill: parent
        visible: !rule.failed
    }

    ErrorView {
        objectName: "refreshErrorView"
        anchors.centerIn: parent
        // As wide as the area, so that a long message wraps at its width and not at the face's.
        width: parent.width
        visible: rule.failed
        message: rule.error
        onRetry: rule.onRefresh()
    }

    Connections {
        target: wrapper.flickable
        function onContentYChanged() {
            const f = wrapper.flickable
            rule.onScrolled(f.contentY - f.originY, Math.max(0, f.contentHeight - f.height))
        }
    }

    Connections {
        target: rule
        function onRefreshEnded() { pullSpinner.held = false }
    }

    Shortcut {
        sequences: [StandardKey.Refresh]
        enabled: wrapper.visible
        onActivated: {
            pullSpinner.held = true
            rule.onRefresh()
        }
    }

    PullSpinner {
        id: pullSpinner
        flickable: wrapper.flickable
        topInset: wrapper.topInset
        onPulled: {
            held = true
            rule.onRefresh()
        }
    }

    // The floating badge of the first load and of every further page.
    Item {
        id: badge
        objectName: "progressBadge"
        x: wrapper.width / 2 - 20
        y: wrapper.topInset + 56 + 15
        width: 40
        height: 40
        visible: opacity > 0 && !rule.failed
        opacity: rule.badgeOpacity
        Behavior on opacity { NumberAnimation { duration: 500 } }

        DropShadow {
            anchors.fill: circle
            source: circle
            horizontalOffset: 1
            verticalOffset: 1
            radius: 2
            samples: 5
            color: Qt.rgba(0, 0, 0, 0.38)
        }
        Rectangle {
            id: circle
            anchors.fill: parent
            radius: 20
            color: Theme.primary
            Spinner {
                anchors.fill: parent
                anchors.margins: 12
                color: "white"
                strokeWidth: 2.5
                running: badge.visible
            }
        }
    }
}
