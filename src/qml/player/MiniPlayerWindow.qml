import QtQuick
import QtQuick.Window
import Ketra

// The mini player: a small window over every other one with the video, play and pause, and the
// way back to the full window.
Window {
    id: mini
    property MpvPlayer player: null
    property PlayerControlsState controls: null
    signal backToFull()

    title: "ketra"
    width: 400
    height: 225
    minimumWidth: 240
    minimumHeight: 135
    flags: Qt.Window | Qt.WindowStaysOnTopHint
    // Not tied to the main window, which is minimised meanwhile.
    transientParent: null
    color: "black"
    onClosing: controls.miniPlayer = false

    VideoSurface {
        objectName: "miniVideo"
        anchors.fill: parent
        player: mini.player
    }

    Shortcut {
        sequence: "Ctrl+M"
        onActivated: mini.controls.miniPlayer = false
    }
    Shortcut {
        sequence: "Space"
        onActivated: if (mini.player) mini.player.togglePause()
    }

    MouseArea {
        id: hover
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
    }

    // The buttons lie over the picture: a dark backing keeps them in sight on a light frame.
    Rectangle {
        anchors.fill: buttons
        anchors.margins: -4
        radius: 8
        color: "#99000000"
        opacity: buttons.opacity
    }

    Row {
        id: buttons
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 10
        spacing: 6
        opacity: hover.containsMouse || !mini.player || mini.player.paused ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }

        ControlButton {
            objectName: "miniPlayPause"
            icon: mini.player && !mini.player.paused ? "pause" : "play"
            onTapped: if (mini.player) mini.player.togglePause()
        }
        ControlButton {
            objectName: "miniBack"
            icon: "open_in_full"
            onTapped: mini.backToFull()
        }
    }
}
