import QtQuick
import Ketra

// The progress bar: the played part in #6668AB, the buffered part lighter, the intervals to skip
// tinted (openings amber, endings teal, recaps and previews grey; paler when they may be off);
// a press or a drag seeks; hovering shows the time at the pointer, and over an interval its
// skip button again.
Item {
    id: bar
    property PlayerControlsState controls: null
    property real position: 0
    property real duration: 0
    property real buffered: 0
    property SkipSegmentModel segments: null
    signal seekRequested(real seconds)
    signal segmentHovered()
    signal used()

    readonly property real shownPosition: area.pressed ? area.dragSeconds : position
    function fraction(seconds) { return duration > 0 ? Math.max(0, Math.min(1, seconds / duration)) : 0 }

    implicitHeight: 20

    function overSegment(seconds) {
        for (let i = 0; i < segmentRepeater.count; ++i) {
            const item = segmentRepeater.itemAt(i)
            if (item && seconds >= item.start && seconds < item.end)
                return true
        }
        return false
    }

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
        Repeater {
            id: segmentRepeater
            model: bar.segments
            delegate: Rectangle {
                required property real start
                required property real end
                required property string kind
                required property bool trusted
                objectName: "skipSegment"
                x: parent.width * bar.fraction(start)
                width: Math.max(2, parent.width * (bar.fraction(end) - bar.fraction(start)))
                height: parent.height
                color: kind === "opening" ? "#F2B33D" : kind === "ending" ? "#3DBFB0" : "#B0B0B0"
                opacity: trusted ? 0.9 : 0.45
            }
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
            if (bar.segments && bar.overSegment(secondsAt(mouse.x)))
                bar.segmentHovered()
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
