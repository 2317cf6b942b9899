import QtQuick
import Ketra

// A RippleTap that shrinks to 0.96 while pressed and stays shrunk at least 200 ms after the
// press, however short the tap (rule: ScalableTapRule); both moves take 200 ms.
Item {
    id: root

    default property alias contentData: tap.contentData
    property alias color: tap.color
    property alias cornerRadius: tap.cornerRadius
    property alias tapEnabled: tap.tapEnabled
    readonly property alias rule: rule

    signal tapped()

    implicitWidth: tap.implicitWidth
    implicitHeight: tap.implicitHeight
    scale: rule.scale
    Behavior on scale { NumberAnimation { duration: 200 } }

    ScalableTapRule { id: rule }

    RippleTap {
        id: tap
        anchors.fill: parent
        onTapDown: rule.scaleStart()
        onTapUp: rule.scaleEnd()
        onTapCancel: rule.scaleEnd()
        onTapped: root.tapped()
    }
}
