import QtQuick
import QtQuick.Controls
import Ketra

// The application root: the navigator inside the captured area, the toasts above it. The first
// frame is the window in its theme's colour; the home page and everything behind it are built
// right after that frame.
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

    // Pages asked for before the home page was there, opened above it once it is.
    property var waitingPushes: []
    // The home page's types load on the loader's thread while the first frame is drawn; building
    // the page afterwards finds them ready.
    readonly property Component homeComponent: Qt.createComponent("pages/MyHomePage.qml", Component.Asynchronous)

    onClosing: WindowState.save(width, height)
    Component.onCompleted: Screenshots.attach(window, toastLayer)

    AfterFirstFrame {
        id: firstFrame
        window: window
        onPassedChanged: window.buildHome()
    }

    function buildHome() {
        AppStart.finishAfterFirstPage(window)
        pushPage(homeComponent.url, {})
        for (const request of waitingPushes)
            pushPage(request.url, request.properties)
        waitingPushes = []
        UpdateCheck.checkAppUpdate(false)
    }

    Loader {
        id: updateDialog
        active: firstFrame.passed
        source: "dialogs/UpdateDialog.qml"
    }

    Connections {
        target: UpdateCheck
        function onUpdateAvailable() { updateDialog.item.open() }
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
            if (firstFrame.passed)
                window.pushPage(url, properties)
            else
                window.waitingPushes.push({url: url, properties: properties})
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
        return navigator.push(Qt.resolvedUrl("pages/BuildFailurePage.qml"), {
            error: error !== "" ? error : "The page could not be built: " + url,
            stack: url
        })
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
