import QtQuick
import QtQuick.Controls
import Ketra

// The volume, 0 to 100, beside the mute button; a muted player shows an empty track.
Slider {
    id: slider
    property MpvPlayer player: null
    signal used()

    width: 96
    height: 36
    from: 0
    to: 100
    stepSize: 1
    value: player ? (player.muted ? 0 : player.volume) : 100
    onMoved: {
        if (!player)
            return
        if (player.muted)
            player.muted = false
        player.volume = value
        used()
    }

    background: Rectangle {
        x: slider.leftPadding
        y: slider.topPadding + slider.availableHeight / 2 - height / 2
        width: slider.availableWidth
        height: 4
        radius: 2
        color: Qt.rgba(1, 1, 1, 0.25)
        Rectangle {
            width: slider.visualPosition * parent.width
            height: parent.height
            radius: 2
            color: "white"
        }
    }
    handle: Rectangle {
        x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
        y: slider.topPadding + slider.availableHeight / 2 - height / 2
        width: 12
        height: 12
        radius: 6
        color: "white"
    }
}
