import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.impl
import Ketra

// One row of the Me page, 48 high: the icon (when given) and 8 units, the title, and the
// trailing element or a right arrow. A tap anywhere on the row emits `tapped`; a trailing
// element that takes taps itself (buttons, a switch) keeps them.
Item {
    id: row

    property string title: ""
    property url icon: ""
    property color iconColor: "transparent"
    property real iconWidth: 20
    property Component trailing: null

    signal tapped()

    x: 16
    width: parent ? parent.width - 32 : 0
    height: 48

    RippleTap {
        anchors.fill: parent
        cornerRadius: 2
        color: Theme.background
        onTapped: row.tapped()
    }

    // Above the tap target: only the trailing element takes the pointer.
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 0

        IconImage {
            objectName: "rowIcon"
            visible: row.icon.toString() !== ""
            Layout.preferredWidth: row.iconWidth
            Layout.preferredHeight: row.iconWidth
            Layout.rightMargin: 8
            sourceSize: Qt.size(row.iconWidth * 2, row.iconWidth * 2)
            source: row.icon
            color: row.iconColor
        }

        Text {
            objectName: "rowTitle"
            Layout.fillWidth: true
            text: row.title
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 16
            font.weight: Font.Medium
            lineHeight: 1.25
            horizontalAlignment: Text.AlignLeft
            elide: Text.ElideRight
        }

        Loader {
            sourceComponent: row.trailing ? row.trailing : arrow
        }
    }

    Component {
        id: arrow
        IconImage {
            width: 20
            height: 20
            sourceSize: Qt.size(40, 40)
            source: "../assets/chevron_right.svg"
            color: Theme.icon
        }
    }
}
