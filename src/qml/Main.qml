import QtQuick
import QtQuick.Controls
import Ketra

// The application root: the navigator inside the captured area, the toasts above it.
ApplicationWindow {
    id: window
    title: "ketra"
    width: WindowState.initialWidth
    height: WindowState.initialHeight
    minimumWidth: 480
    minimumHeight: 560
    visible: true
    color: Theme.pageBackground
    font.family: Theme.fontFamily

    onClosing: WindowState.save(width, height)
    Component.onCompleted: {
        Screenshots.attach(window, toastLayer)
        UpdateCheck.checkAppUpdate(false)
    }

    Connections {
        target: UpdateCheck
        function onUpdateAvailable() { updateDialog.open() }
    }

    UpdateDialog {
        id: updateDialog
    }

    // Everything a screenshot shows: pages with their sheets and dialogs, never the toasts.
    Item {
        id: appBoundary
        objectName: "appRepaintBoundary"
        anchors.fill: parent

        StackView {
            id: navigator
            objectName: "navigator"
            anchors.fill: parent
            initialItem: MyHomePage {}
        }
    }

    ToastOverlay {
        id: toastLayer
        parent: Overlay.overlay
        anchors.fill: parent
        z: 1000000
    }

    Connections {
        target: Router
        function onPushRequested(name, url, properties) {
            window.pushPage(url, properties)
        }
        function onPopRequested() {
            window.back()
        }
    }

    // Build-failure boundary: a page that cannot be made from its component shows the
    // build-failure view in its place; the rest of the application goes on.
    function pushPage(url, properties) {
        const component = Qt.createComponent(url)
        const page = component.status === Component.Ready ? navigator.push(component, properties) : null
        if (page)
            return page
        const error = component.errorString().trim()
        return navigator.push(failedPage, {
            error: error !== "" ? error : "The page could not be built: " + url,
            stack: url
        })
    }

    Component {
        id: failedPage
        BuildFailurePage {}
    }

    // The desktop's back actions: Esc, Alt+Left and the mouse's back button.
    function back() {
        if (navigator.depth > 1) {
            navigator.pop()
            return
        }
        const top = navigator.currentItem
        if (top && top.handleBack)
            top.handleBack()
    }

    Shortcut {
        sequences: [StandardKey.Back, "Esc", "Alt+Left"]
        onActivated: window.back()
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onClicked: window.back()
        z: -1
    }
}
