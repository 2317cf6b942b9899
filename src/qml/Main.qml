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
    // The pages a tap on the first page leads to: their types load on the loader's thread once
    // that page is up, so that the tap only builds them.
    property list<Component> nextPages

    onClosing: WindowState.save(width, height)
    Component.onCompleted: Screenshots.attach(window, toastLayer)

    AfterFirstFrame {
        id: firstFrame
        window: window
        onPassedChanged: window.buildHome()
    }

    Connections {
        target: AppStart
        function onFirstPageShown() {
            window.nextPages = ["pages/PlayerPage.qml", "pages/AnimeDetailPage.qml", "pages/SearchPage.qml"]
                .map(url => Qt.createComponent(url, Component.Asynchronous))
        }
    }

    function buildHome() {
        AppStart.finishAfterFirstPage(window)
        openPage(homeComponent.url, {}, StackView.Immediate)
        for (const request of waitingPushes)
            openPage(request.url, request.properties, request.operation)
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
        function onPushRequested(name, url, properties, atOnce) {
            const operation = atOnce ? StackView.Immediate : StackView.Transition
            if (firstFrame.passed)
                window.openPage(url, properties, operation)
            else
                window.waitingPushes.push({url: url, properties: properties, operation: operation})
        }
        function onPopRequested() {
            window.back()
        }
    }

    // Build-failure boundary: a page that cannot be made from its component shows the
    // build-failure view in its place; the rest of the application goes on.
    function pushPage(url, properties) {
        return openPage(url, properties, StackView.Transition)
    }

    function openPage(url, properties, operation) {
        const component = Qt.createComponent(url)
        const page = component.status === Component.Ready ? navigator.push(component, properties, operation) : null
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
