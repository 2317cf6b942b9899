import QtQuick
import Ketra

// The video area: the stream's picture with the subtitle and the controls, the error view of a
// failed stream, or the cover with what is happening.
Rectangle {
    id: area
    property PlayerPageState controller: null
    property PlayerControlsState controls: null
    readonly property MpvPlayer player: controller ? controller.player : null
    readonly property bool refused: controller !== null && controller.refusal.length > 0
    readonly property bool failed: refused || (controller && controller.showsPlayer && player && player.hasError)

    color: "black"
    clip: true

    readonly property bool miniPlayer: controls !== null && controls.miniPlayer
    // The overlays are made when the first stream shows, then kept: the next stream's core is
    // not showing yet when it takes over, and they would be taken down and made again.
    property bool overlaysMade: false
    readonly property bool playerShowing: player !== null && player.showing
    onPlayerShowingChanged: if (playerShowing) overlaysMade = true

    // Always there beneath the cover: the stream waits for it before it opens. The picture has
    // one render item at a time: it leaves for the mini player's window and comes back.
    VideoSurface {
        anchors.fill: parent
        player: area.controller && !area.miniPlayer ? area.controller.surface : null
    }

    MouseArea {
        anchors.fill: parent
        enabled: area.controller && area.controller.showsPlayer && !area.failed
        hoverEnabled: true
        cursorShape: area.controls && (area.controls.visible || !area.controls.fullScreen) ? Qt.ArrowCursor : Qt.BlankCursor
        onPositionChanged: area.controls.poke()
        onClicked: { area.controls.videoClicked(area.player); area.controls.poke() }
        onDoubleClicked: area.controls.videoDoubleClicked()
        onWheel: function(wheel) {
            area.controls.wheelVolume(area.player, wheel.angleDelta.y)
            area.controls.poke()
        }
    }

    // The subtitle and the controls are hidden until the stream plays: made in the background
    // once its first frame is up. Made earlier, their building keeps the window drawing frames
    // while the stream's address is looked up and the stream opens, and delays both.
    Loader {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        // Clear of the controls and of the time shown over the seek bar.
        anchors.bottomMargin: area.controls && area.controls.visible ? 68 : 12
        asynchronous: true
        active: area.overlaysMade
        sourceComponent: SubtitleView {
            text: area.player && !area.failed && area.controller.showsPlayer ? area.player.subtitleText : ""
            fullScreen: area.controls ? area.controls.fullScreen : false
            sizeFactor: area.controller ? area.controller.tracks.subtitleScale : 1
        }
    }

    Loader {
        anchors.fill: parent
        asynchronous: true
        active: area.overlaysMade
        sourceComponent: PlayerControls {
            enabled: !area.failed
            visible: area.controller && area.controller.showsPlayer && !area.failed && opacity > 0
            player: area.player
            controls: area.controls
            controller: area.controller
        }
    }

    NextEpisodeOverlay {
        objectName: "nextEpisodeOverlay"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        anchors.bottomMargin: area.controls && area.controls.visible ? 60 : 16
        countdown: area.controller ? area.controller.follower.countdown : null
        onPlayNow: area.controller.follower.playNext()
    }

    SkipOverlay {
        objectName: "skipOverlay"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        anchors.bottomMargin: area.controls && area.controls.visible ? 60 : 16
        visible: area.controller !== null && area.controller.showsPlayer && !area.failed && !area.miniPlayer
        skips: area.controller ? area.controller.skips : null
    }

    // Made when a stream fails.
    Loader {
        anchors.fill: parent
        active: area.failed
        sourceComponent: PlayerErrorView {
            objectName: "playerErrorView"
            source: area.controller ? area.controller.profile.cover : ""
            text: area.refused ? area.controller.refusal : area.player ? area.player.errorText : ""
            offersWeb: !area.refused && area.controller.cast.offersWebPlayer
            onPlayOnWeb: area.controller.cast.playOnWeb()
        }
    }

    CoverMessage {
        objectName: "videoCover"
        anchors.fill: parent
        visible: area.controller && (!area.controller.showsPlayer || area.miniPlayer) && !area.refused
        source: area.controller ? area.controller.profile.cover : ""
        text: !area.controller ? "" : area.controller.showsPlayer ? "Playing in the mini player" : area.controller.videoMessage
    }
}
