import QtQuick
import QtQuick.Controls
import Ketra

// The on-screen controls over the video: previous, play and pause, next, the seek bar with
// position and duration, the speeds, mute with the volume, the mini player and full screen.
// They come with use and leave 3 s after it.
Item {
    id: root
    property MpvPlayer player: null
    property PlayerControlsState controls: null
    property PlayerPageState controller: null

    opacity: controls && controls.visible ? 1 : 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 200 } }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 72
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: "#B0000000" }
        }
    }

    Row {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 6
        spacing: 6
        height: 36

        ControlButton {
            id: previousButton
            objectName: "previousEpisode"
            icon: "skip_previous"
            enabled: root.controller && root.controller.chooser.canGoPrevious
            opacity: enabled ? 1 : 0.4
            onTapped: { root.controller.follower.playPrevious(); root.controls.poke() }
        }
        ControlButton {
            objectName: "playPause"
            icon: root.player && !root.player.paused ? "pause" : "play"
            onTapped: { root.player.togglePause(); root.controls.poke() }
        }
        ControlButton {
            objectName: "nextEpisode"
            icon: "skip_next"
            enabled: root.controller && root.controller.chooser.canGoNext
            opacity: enabled ? 1 : 0.4
            onTapped: { root.controller.follower.playNext(); root.controls.poke() }
        }
        Text {
            objectName: "timeText"
            anchors.verticalCenter: parent.verticalCenter
            text: root.player && root.controls ? root.controls.formatTime(seek.shownPosition) + " / "
                                + root.controls.formatTime(root.player.duration) : ""
            color: "white"
            font.family: Theme.fontFamily
            font.pixelSize: 13
        }
        SeekBar {
            id: seek
            objectName: "seekBar"
            anchors.verticalCenter: parent.verticalCenter
            width: bar.width - x - trailing.width - bar.spacing
            position: root.player ? root.player.position : 0
            duration: root.player ? root.player.duration : 0
            buffered: root.player ? root.player.buffered : 0
            controls: root.controls
            segments: root.controller ? root.controller.skips.segments : null
            onSegmentHovered: root.controller.skips.reveal()
            onSeekRequested: function(seconds) { root.player.seekTo(seconds); root.controls.poke() }
            onUsed: root.controls.poke()
        }
        Row {
            id: trailing
            spacing: bar.spacing
            height: bar.height

            RippleTap {
                id: speedButton
                objectName: "speedButton"
                anchors.verticalCenter: parent.verticalCenter
                width: 48
                height: 36
                cornerRadius: 4
                Text {
                    anchors.centerIn: parent
                    text: root.controls ? root.controls.speedText(root.player ? root.player.speed : 1) : ""
                    color: "white"
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    font.bold: true
                }
                onTapped: { speedMenu.open(); root.controls.poke() }

                Menu {
                    id: speedMenu
                    y: -implicitHeight
                    Repeater {
                        model: root.controls ? root.controls.speeds : []
                        MenuItem {
                            required property real modelData
                            text: root.controls.speedText(modelData)
                            checkable: true
                            checked: root.player && root.player.speed === modelData
                            onTriggered: { root.player.speed = modelData; root.controls.poke() }
                        }
                    }
                }
            }
            ControlButton {
                objectName: "muteButton"
                icon: root.player && root.player.muted ? "volume_off" : "volume"
                onTapped: { root.player.muted = !root.player.muted; root.controls.poke() }
            }
            VolumeSlider {
                objectName: "volumeSlider"
                visible: bar.width >= 560
                anchors.verticalCenter: parent.verticalCenter
                player: root.player
                onUsed: root.controls.poke()
            }
            ControlButton {
                objectName: "keysButton"
                visible: bar.width >= 720
                icon: "keyboard"
                onTapped: { root.controls.keysShown = !root.controls.keysShown; root.controls.poke() }
            }
            ControlButton {
                objectName: "miniPlayerButton"
                icon: "picture_in_picture"
                onTapped: { root.controls.miniPlayer = true; root.controls.poke() }
            }
            ControlButton {
                objectName: "fullScreenButton"
                icon: root.controls && root.controls.fullScreen ? "fullscreen_exit" : "fullscreen"
                onTapped: { root.controls.toggleFullScreen(); root.controls.poke() }
            }
        }
    }
}
