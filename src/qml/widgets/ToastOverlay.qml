import QtQuick
import Ketra

// The toast layer: one toast at a time, passing all input through.
Item {
    id: overlay
    enabled: false

    property string message: ""
    property bool primary: true

    Connections {
        target: Toasts
        function onPrimaryRequested(message) { overlay.show(message, true) }
        function onPlainRequested(message) { overlay.show(message, false) }
    }

    function show(text, isPrimary) {
        hideTimer.stop()
        box.opacity = 0
        overlay.message = text
        overlay.primary = isPrimary
        fadeIn.restart()
        hideTimer.restart()
    }

    Rectangle {
        id: box
        objectName: "toast"
        opacity: 0
        visible: opacity > 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: overlay.primary ? 110 : 30 + 50
        width: Math.min(label.implicitWidth + 2 * hPad, overlay.width - 2 * outer)
        height: label.implicitHeight + 2 * vPad
        radius: overlay.primary ? 1 : 10
        color: overlay.primary ? "#6668AB" : Qt.rgba(0, 0, 0, 0.87)

        readonly property real hPad: overlay.primary ? 12 : 16
        readonly property real vPad: overlay.primary ? 8 : 12
        readonly property real outer: overlay.primary ? 24 : 50

        Text {
            id: label
            objectName: "toastText"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, overlay.width - 2 * box.outer - 2 * box.hPad)
            text: overlay.message
            textFormat: Text.PlainText
            color: "white"
            font.family: Theme.fontFamily
            font.pixelSize: 14
            wrapMode: Text.Wrap
            maximumLineCount: 10
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
        }
    }

    NumberAnimation {
        id: fadeIn
        target: box
        property: "opacity"
        from: 0
        to: 1
        duration: 250
        easing.type: Easing.InCubic
    }

    Timer {
        id: hideTimer
        interval: 2300
        onTriggered: box.opacity = 0
    }
}
