import QtQuick
import Ketra

// Shows one asynchronous load: the loading view while it runs, the error view when it failed
// (its retry starts the load again and follows the new one), and `delegate` built for the value
// when it ended. `load` is a function answering a PendingLoad; it runs when the view is built.
// Before any load there is an empty area.
Item {
    id: root

    property var load: null
    property Component delegate: null
    property PendingLoad current: null
    readonly property var value: current ? current.value : undefined

    function start() {
        if (typeof load === "function")
            current = load()
    }

    Component.onCompleted: start()

    LoadingView {
        anchors.centerIn: parent
        visible: root.current !== null && root.current.status === PendingLoad.Loading
    }

    ErrorView {
        anchors.centerIn: parent
        visible: root.current !== null && root.current.status === PendingLoad.Failed
        message: root.current ? root.current.error : ""
        onRetry: root.start()
    }

    Shortcut {
        sequences: [StandardKey.Refresh]
        enabled: root.visible && root.current !== null && root.current.status === PendingLoad.Failed
        onActivated: root.start()
    }

    Loader {
        id: content
        objectName: "loadedContent"
        anchors.fill: parent
        active: root.current !== null && root.current.status === PendingLoad.Done
        sourceComponent: root.delegate
    }
}
