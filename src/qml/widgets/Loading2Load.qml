import QtQuick
import Ketra

// Shows one asynchronous load: the loading view while it runs, the error view when it failed
// (its retry starts the load again and follows the new one), and `delegate` built when it
// ended. `load` is a function answering a PendingLoad; it runs when the view is built.
// Before any load there is an empty area. With `refresh` (a function like `load`), `reload()`
// and F5 run it: the built content stays while it runs, and only its failure replaces it.
Item {
    id: root

    property var load: null
    property var refresh: null
    property Component delegate: null
    property PendingLoad current: null
    readonly property bool loading: current !== null && current.status === PendingLoad.Loading
    // A refresh of shown content runs.
    property bool refreshing: false

    // `current` came from `refresh`: a retry runs that again.
    property bool fromRefresh: false

    function start() {
        if (typeof load !== "function")
            return
        fromRefresh = false
        current = load()
    }

    // The error view's retry: the failed load or refresh again.
    function retry() {
        if (!fromRefresh)
            return start()
        current = refresh()
    }

    // Pull-to-refresh and F5: after a failure the failed step again; with `refresh` and shown
    // content, the refresh; else the load.
    function reload() {
        if (current !== null && current.status === PendingLoad.Failed)
            return retry()
        if (typeof refresh !== "function" || current === null || current.status !== PendingLoad.Done)
            return start()
        refreshing = true
        fromRefresh = true
        current = refresh()
        if (current.status !== PendingLoad.Loading)
            refreshing = false
    }

    Component.onCompleted: start()

    Connections {
        target: root.current
        function onStatusChanged() {
            if (root.current.status !== PendingLoad.Loading)
                root.refreshing = false
        }
    }

    LoadingView {
        anchors.centerIn: parent
        visible: root.loading && !root.refreshing
    }

    ErrorView {
        anchors.centerIn: parent
        // As wide as the area, so that a long message wraps at its width and not at the face's.
        width: parent.width
        visible: root.current !== null && root.current.status === PendingLoad.Failed
        message: root.current ? root.current.error : ""
        onRetry: root.retry()
    }

    Shortcut {
        sequences: [StandardKey.Refresh]
        enabled: root.visible && root.current !== null
                 && (root.current.status === PendingLoad.Failed || (typeof root.refresh === "function" && !root.loading))
        onActivated: root.reload()
    }

    Loader {
        id: content
        objectName: "loadedContent"
        anchors.fill: parent
        active: root.current !== null && (root.current.status === PendingLoad.Done || root.refreshing)
        sourceComponent: root.delegate
    }
}
