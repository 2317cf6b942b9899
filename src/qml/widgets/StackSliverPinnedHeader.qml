import QtQuick
import Qt5Compat.GraphicalEffects
import Ketra

// A header pinned over the top of `flickable` that collapses from `maxHeight` to `minHeight` as
// the content scrolls under it. `t` is the collapse progress (0 open, 1 collapsed); the content
// children are stacked and bind to it. The content under the header shows blurred (sigma 16).
// The flickable must start its content with a spacer `maxHeight` high (its header).
Item {
    id: header

    property Flickable flickable
    property real topInset: 0
    property real maxHeight: topInset + 136
    property real minHeight: topInset + 60
    readonly property real range: Math.max(0, maxHeight - minHeight)
    readonly property real shrink: flickable ? Math.max(0, Math.min(range, flickable.contentY - flickable.originY)) : 0
    readonly property real t: range > 0 ? Math.min(1, shrink / range) : 0
    default property alias contentData: holder.data

    // Linear blend of two colours.
    function mix(a, b, k) {
        return Qt.rgba(a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k, a.a + (b.a - a.a) * k)
    }

    height: maxHeight - shrink
    clip: true

    ShaderEffectSource {
        id: behind
        sourceItem: header.flickable
        sourceRect: Qt.rect(0, 0, header.width, header.height)
        width: header.width
        height: header.height
        live: true
        visible: false
    }

    GaussianBlur {
        anchors.fill: parent
        source: behind
        deviation: 16
        radius: 32
        samples: 65
        visible: header.flickable !== null && header.shrink > 0
    }

    Rectangle {
        anchors.fill: parent
        readonly property color blend: header.mix(Theme.pageBackground, Theme.background, header.t)
        color: Qt.rgba(blend.r, blend.g, blend.b, 0.87)
    }

    Item {
        id: holder
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
    }
}
