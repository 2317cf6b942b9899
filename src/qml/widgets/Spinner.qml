import QtQuick
import QtQuick.Shapes

// A circular progress mark: a turning arc of `color`, `strokeWidth` thick.
Item {
    id: spinner
    property color color: "white"
    property real strokeWidth: 2.5
    property bool running: visible

    implicitWidth: 16
    implicitHeight: 16

    Shape {
        id: arc
        anchors.fill: parent
        ShapePath {
            strokeColor: spinner.color
            strokeWidth: spinner.strokeWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: arc.width / 2
                centerY: arc.height / 2
                radiusX: Math.max(0, arc.width / 2 - spinner.strokeWidth / 2)
                radiusY: radiusX
                startAngle: 0
                sweepAngle: 270
            }
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            running: spinner.running
        }
    }
}
