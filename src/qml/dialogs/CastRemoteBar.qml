import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Ketra

// The remote control of a cast, shown on the player page while a device plays the stream:
// the device's name and state, play/pause, stop, and a seek bar with the device's position.
// The local player (`player`) stays muted while the cast lasts.
Rectangle {
    id: bar
    objectName: "castRemoteBar"

    /// The page's local player, muted and paused while casting; may be null.
    property var player: null
    /// The device played the episode to its end (the page casts the next one).
    signal castEnded()
    readonly property CastRemoteState remote: CastRemoteState {}

    function clock(seconds) {
        const s = Math.max(0, Math.floor(seconds))
        const two = n => (n < 10 ? "0" : "") + n
        const h = Math.floor(s / 3600)
        return (h > 0 ? h + ":" + two(Math.floor(s / 60) % 60) : Math.floor(s / 60)) + ":" + two(s % 60)
    }

    visible: remote.active
    height: visible ? column.implicitHeight + 20 : 0
    color: Theme.surface

    Binding {
        target: bar.player
        property: "muted"
        value: true
        when: bar.remote.active && bar.player !== null
        restoreMode: Binding.RestoreBindingOrValue
    }

    // One place of playback: the local player waits while the device plays, and takes over
    // where the device was when the cast ends.
    Binding {
        target: bar.player
        property: "paused"
        value: true
        when: bar.remote.active && bar.player !== null
        restoreMode: Binding.RestoreBindingOrValue
    }
    Connections {
        target: bar.remote
        // The device's place is the episode's place: saved places and list progress follow it.
        function onStatusChanged() {
            if (bar.remote.active && bar.player && bar.remote.playing
                    && Math.abs(bar.player.position - bar.remote.position) > 2)
                bar.player.seekTo(bar.remote.position)
        }
        function onStreamEnded() { bar.castEnded() }
        function onHandedBack(seconds) {
            if (!bar.player)
                return
            bar.player.seekTo(seconds)
            bar.player.paused = false
        }
    }

    Rectangle { width: parent.width; height: 1; color: Theme.divider }

    ColumnLayout {
        id: column
        x: 16
        y: 10
        width: parent.width - 32
        spacing: 4

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            IconImage {
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
                sourceSize: Qt.size(40, 40)
                source: "../assets/cast.svg"
                color: Theme.primary
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Text {
                    objectName: "castDeviceName"
                    Layout.fillWidth: true
                    text: bar.remote.deviceName
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "castTransportState"
                    Layout.fillWidth: true
                    text: bar.remote.transportState.replace(/_/g, " ").toLowerCase()
                    color: Theme.secondaryText
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
            }
            SmallCircleButton {
                objectName: "castPlayPause"
                icon: bar.remote.playing ? "pause" : "play"
                iconSize: 20
                color: "transparent"
                onTapped: bar.remote.togglePlay()
            }
            SmallCircleButton {
                objectName: "castStop"
                icon: "cast/stop"
                iconSize: 20
                color: "transparent"
                onTapped: bar.remote.stop()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Text {
                objectName: "castPosition"
                text: bar.clock(seek.pressed ? seek.value : bar.remote.position)
                color: Theme.secondaryText
                font.family: Theme.fontFamily
                font.pixelSize: 12
            }
            Slider {
                id: seek
                objectName: "castSeekBar"
                Layout.fillWidth: true
                from: 0
                to: Math.max(bar.remote.duration, bar.remote.position, 1)
                enabled: bar.remote.duration > 0
                value: bar.remote.position
                palette.highlight: Theme.primary
                palette.dark: Theme.primary
                onPressedChanged: if (!pressed) bar.remote.seek(value)
            }
            Text {
                objectName: "castDuration"
                text: bar.remote.duration > 0 ? bar.clock(bar.remote.duration) : "--:--"
                color: Theme.secondaryText
                font.family: Theme.fontFamily
                font.pixelSize: 12
            }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: bar.remote.notice !== ""
            spacing: 8

            Text {
                objectName: "castNotice"
                Layout.fillWidth: true
                text: bar.remote.notice
                color: Theme.error
                font.family: Theme.fontFamily
                font.pixelSize: 13
                wrapMode: Text.WordWrap
            }
            Button {
                objectName: "castAnother"
                visible: bar.remote.canCastAnother
                text: "Cast another stream"
                flat: true
                font.family: Theme.fontFamily
                palette.buttonText: Theme.primary
                onClicked: bar.remote.castAnother()
            }
        }
    }
}
