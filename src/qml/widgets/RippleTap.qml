import QtQuick
import Ketra

// A tap target: a surface in `color` (circular, or with `cornerRadius`) that answers a click with
// an ink ripple, shows a hover highlight and a pointing-hand cursor. Content goes inside, offset
// by `padding`. `tapped` only fires when `tapEnabled`; the ripple shows either way.
Rectangle {
    id: tap

    default property alias contentData: holder.data
    property bool circular: false
    property real cornerRadius: 0
    property real padding: 0
    property bool tapEnabled: true

    signal tapped()
    signal tapDown()
    signal tapUp()
    signal tapCancel()

    implicitWidth: holder.implicitWidth + 2 * padding
    implicitHeight: holder.implicitHeight + 2 * padding
    radius: circular ? Math.min(width, height) / 2 : cornerRadius
    color: "transparent"
    antialiasing: true
    clip: !circular

    Behavior on color { ColorAnimation { duration: 200 } }
    Behavior on radius { NumberAnimation { duration: 200 } }

    Item {
        id: holder
        x: tap.padding
        y: tap.padding
        width: tap.width - 2 * tap.padding
        height: tap.height - 2 * tap.padding
        implicitWidth: children.length > 0 ? children[0].implicitWidth : 0
        implicitHeight: children.length > 0 ? children[0].implicitHeight : 0
    }

    // Hover highlight, rectangular as the surface.
    Rectangle {
        anchors.fill: parent
        radius: tap.radius
        color: Theme.text
        opacity: area.containsMouse ? 0.06 : 0
        Behavior on opacity { NumberAnimation { duration: 120 } }
    }

    // Ink: a circle growing from the press point; a full-surface glow on circular targets.
    Rectangle {
        id: ink
        property real cx: 0
        property real cy: 0
        property real reach: Math.sqrt(tap.width * tap.width + tap.height * tap.height)
        property real grow: 0
        width: tap.circular ? tap.width : 2 * reach * grow
        height: tap.circular ? tap.height : width
        x: tap.circular ? 0 : cx - width / 2
        y: tap.circular ? 0 : cy - height / 2
        radius: width / 2
        color: Theme.splash
        opacity: 0
    }

    ParallelAnimation {
        id: inkIn
        NumberAnimation { target: ink; property: "grow"; from: 0.1; to: 1; duration: 300; easing.type: Easing.OutCubic }
        NumberAnimation { target: ink; property: "opacity"; to: 1; duration: 120 }
    }
    NumberAnimation { id: inkOut; target: ink; property: "opacity"; to: 0; duration: 300 }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onPressed: function(mouse) {
            inkOut.stop()
            ink.cx = mouse.x
            ink.cy = mouse.y
            inkIn.restart()
            tap.tapDown()
        }
        onReleased: {
            inkOut.restart()
            tap.tapUp()
        }
        onCanceled: {
            inkOut.restart()
            tap.tapCancel()
        }
        onClicked: {
            if (Qt.inputMethod.visible)
                Qt.inputMethod.hide()
            if (tap.tapEnabled)
                tap.tapped()
        }
    }
}
