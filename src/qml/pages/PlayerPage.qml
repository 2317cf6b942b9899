import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Ketra

// The player screen. Narrow windows stack the 16:9 video over the tab bar and the profile;
// windows wider than 1.2 times their height put the video at the left and keep a right-hand
// column of at least 360; full screen shows the video alone.
Page {
    id: page
    objectName: "playerPage"
    property var record
    property int pos: 0
    readonly property alias playerState: controller
    readonly property alias controls: controlsState

    background: Rectangle { color: Theme.pageBackground }
    focus: true

    PlayerControlsState {
        id: controlsState
        controller: controller
        property int windowedVisibility: Window.Windowed
        property int beforeMini: Window.Windowed
        onMiniPlayerChanged: {
            const window = page.Window.window
            if (!window)
                return
            if (miniPlayer) {
                fullScreen = false
                beforeMini = window.visibility
                // Once the small window draws: the render item here must first let go of the
                // core, and a minimised window no longer renders.
                page.minimisePending = true
            } else {
                page.minimisePending = false
                page.raiseWindow()
            }
        }
        onFullScreenChanged: {
            const window = page.Window.window
            if (!window)
                return
            if (fullScreen) {
                windowedVisibility = window.visibility === Window.FullScreen ? Window.Windowed : window.visibility
                window.visibility = Window.FullScreen
            } else {
                window.visibility = windowedVisibility
            }
        }
    }

    readonly property bool fullScreen: controlsState.fullScreen
    readonly property bool wide: width > 1.2 * height
    readonly property real columnWidth: Math.max(360, width - height * 16 / 9)

    property bool minimisePending: false
    Connections {
        target: page.minimisePending ? controller.surface : null
        function onRenderedFramesChanged() {
            page.minimisePending = false
            if (controlsState.miniPlayer)
                page.Window.window.showMinimized()
        }
    }

    Keys.onShortcutOverride: function(event) {
        // Esc leaves full screen before it means "back".
        if (event.key === Qt.Key_Escape && controlsState.fullScreen)
            event.accepted = true
    }
    Keys.onPressed: function(event) {
        // The keys of the audio and subtitle tracks first, then the player's own.
        if (!(event.modifiers & (Qt.AltModifier | Qt.ControlModifier))
                && controller.tracks.handleKey(event.key, event.modifiers)) {
            event.accepted = true
            return
        }
        event.accepted = controlsState.handleKey(event.key, controller.player, event.modifiers)
    }

    function raiseWindow() {
        const window = page.Window.window
        if (!window)
            return
        if (window.visibility === Window.Minimized) {
            if (controlsState.beforeMini === Window.Maximized)
                window.showMaximized()
            else
                window.showNormal()
        }
        window.raise()
        window.requestActivate()
    }

    StackView.onActivated: forceActiveFocus()
    Component.onCompleted: forceActiveFocus()
    Component.onDestruction: {
        if (controlsState.fullScreen)
            controlsState.fullScreen = false
        if (controlsState.miniPlayer)
            controlsState.miniPlayer = false
    }

    EmptyAppBar {
        id: appBar
        width: parent.width
        color: "black"
    }

    VideoArea {
        id: video
        objectName: "videoArea"
        controller: controller
        controls: controlsState
        x: 0
        y: page.fullScreen ? 0 : appBar.height
        width: page.fullScreen ? page.width : page.wide ? page.width - page.columnWidth : page.width
        height: page.fullScreen ? page.height : page.wide ? page.height - appBar.height : width * 9 / 16
    }

    Item {
        id: side
        visible: !page.fullScreen
        x: page.wide ? video.width : 0
        y: page.wide ? appBar.height : video.y + video.height
        width: page.wide ? page.columnWidth : page.width
        height: page.height - y

        EpisodesTabBar {
            id: tabs
            width: parent.width
            onCastTapped: {
                if (!controller.cast.canCast())
                    return
                const dlna = page.sheet(dlnaSheet)
                dlna.videoUrl = controller.cast.castAddress
                dlna.videoType = controller.cast.type
                dlna.startPosition = controller.player ? controller.player.position : 0
                dlna.candidates = controller.cast.candidates()
                dlna.remote = castBar.remote
                dlna.title = controller.profile.title
                dlna.open()
            }
        }

        PlayerProfile {
            objectName: "profile"
            anchors.top: tabs.bottom
            anchors.bottom: parent.bottom
            anchors.bottomMargin: castBar.height
            width: parent.width
            controller: controller
            onTitleTapped: page.sheet(detailsSheet).open()
            onChevronTapped: {
                if (controller.player)
                    controller.player.paused = true
                Router.push("ketra://anime/detail", page.record)
            }
            onSegmentTapped: function(selector) {
                if (controller.selectors.tapSegment(selector))
                    page.sheet(selectorSheet).openFor(selector)
            }
        }

        CastRemoteBar {
            id: castBar
            property string endedAddress: ""
            anchors.bottom: parent.bottom
            width: parent.width
            player: controller.player
            // At the device's end of an episode the next one is cast, once its stream is known.
            onCastEnded: {
                endedAddress = controller.cast.castAddress
                controller.follower.playNext()
            }
            Connections {
                target: controller.cast
                function onChanged() {
                    const next = controller.cast.castAddress
                    if (castBar.endedAddress === "" || next === "" || next === castBar.endedAddress)
                        return
                    castBar.endedAddress = ""
                    castBar.remote.castNext(next, controller.cast.type, controller.cast.candidates(),
                                            controller.profile.title)
                }
            }
        }
        // While casting, a skip (or its undo) moves the renderer too.
        Connections {
            target: controller.skips
            function onSeekSent(seconds) {
                if (castBar.remote.active)
                    castBar.remote.seek(seconds)
            }
        }
    }

    // The sheets and the keys overlay are made on their first opening: the page, and with it the
    // stream, starts sooner.
    function sheet(loader) {
        loader.active = true
        return loader.item
    }

    Loader {
        id: selectorSheet
        active: false
        sourceComponent: ListSelectorSheet {
            objectName: "listSelector"
            controller: controller
            // The player's keys work again once a choice is made.
            onClosed: page.forceActiveFocus()
        }
    }

    Loader {
        id: detailsSheet
        active: false
        sourceComponent: DetailsSheet {
            objectName: "detailsSheet"
            title: controller.profile.title
            description: controller.profile.description
        }
    }

    Loader {
        id: dlnaSheet
        active: false
        sourceComponent: DlnaFragment {
            objectName: "dlnaFragment"
        }
    }

    Loader {
        id: keysOverlay
        active: false
        sourceComponent: KeysOverlay {
            objectName: "keysOverlay"
            // Sized and placed by the page, as when it was declared there.
            parent: page
            controls: controlsState
            onClosed: {
                controlsState.keysShown = false
                page.forceActiveFocus()
            }
        }
    }
    Connections {
        target: controlsState
        function onKeysShownChanged() {
            if (controlsState.keysShown)
                page.sheet(keysOverlay).open()
            else if (keysOverlay.item)
                keysOverlay.item.close()
        }
    }

    Loader {
        id: miniPlayer
        active: controlsState.miniPlayer
        sourceComponent: MiniPlayerWindow {
            objectName: "miniPlayerWindow"
            player: controller.surface
            controls: controlsState
            visible: true
            onBackToFull: controlsState.miniPlayer = false
        }
    }

    MprisBridge {
        controller: controller
        onRaiseRequested: {
            controlsState.miniPlayer = false
            page.raiseWindow()
        }
    }

    ScreenSaverInhibitor {
        player: controller.player
    }

    // Declared last: its start, and with it the first request, then comes before the views
    // above finish their own completion (made in reverse order of declaration).
    PlayerPageState {
        id: controller
        record: page.record
        pos: page.pos
    }

    // The account meets the player here, as the casting dialog does: playback names no tracker.
    Connections {
        target: controller.follower
        function onEpisodeWatched(mediaId, episode, episodes, fraction) {
            AnilistAccount.episodeWatched(mediaId, episode, episodes, fraction)
            MalAccount.episodeWatched(mediaId, episode, episodes, fraction)
        }
    }
}
