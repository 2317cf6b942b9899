import QtQuick
import Ketra

// The progress bar: the played part in #6668AB, the buffered part lighter; a press or a drag
// seeks; hovering shows the time at the pointer.
Item {
    id: bar
    property PlayerControlsState controls: null
    property real position: 0
    property real duration: 0
    property real buffered: 0
    signal seekRequested(real seconds)
    signal used()

    readonly property real shownPosition: area.pressed ? area.dragSeconds : position
    function fraction(seconds) { return duration > 0 ? Math.max(0, Math.min(1, seconds / duration)) : 0 }

    implicitHeight: 20

    Rectangle {
        id: track
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: 4
        radius: 2
        color: Qt.rgba(1, 1, 1, 0.25)

        Rectangle {
            objectName: "bufferedPart"
            height: parent.height
            radius: 2
            width: parent.width * bar.fraction(bar.buffered)
            color: Qt.rgba(1, 1, 1, 0.5)
        }
        Rectangle {
            objectName: "playedPart"
            height: parent.height
            radius: 2
            width: parent.width * bar.fraction(bar.shownPosition)
            color: "#6668AB"
        }
    }

    Rectangle {
        width: 12
        height: 12
        radius: 6
        color: "#6668AB"
        anchors.verticalCenter: parent.verticalCenter
        x: track.width * bar.fraction(bar.shownPosition) - width / 2
    }

    MouseArea {
        id: area
        property real dragSeconds: 0
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        hoverEnabled: true
        preventStealing: true
        function secondsAt(x) { return bar.duration * Math.max(0, Math.min(1, x / width)) }
        onPressed: function(mouse) { dragSeconds = secondsAt(mouse.x); bar.used() }
        onPositionChanged: function(mouse) {
            bar.used()
            if (pressed)
                dragSeconds = secondsAt(mouse.x)
        }
        onReleased: function(mouse) { bar.seekRequested(secondsAt(mouse.x)) }
    }

    Rectangle {
        objectName: "hoverTime"
        visible: area.containsMouse && bar.duration > 0 && bar.controls !== null
        readonly property real seconds: area.secondsAt(area.mouseX)
        width: hoverText.implicitWidth + 12
        height: hoverText.implicitHeight + 6
        radius: 4
        color: "#E0202020"
        x: Math.max(-bar.x, Math.min(bar.width - width, area.mouseX - width / 2))
        y: -height - 4
        Text {
            id: hoverText
            objectName: "hoverTimeText"
            anchors.centerIn: parent
            text: bar.controls ? bar.controls.formatTime(parent.seconds) : ""
            color: "white"
            font.family: Theme.fontFamily
            font.pixelSize: 12
        }
    }
}
