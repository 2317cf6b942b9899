import QtQuick
import QtQuick.Controls.impl
import Ketra

// One selector row: its title, and at the right the current choice with an arrow, a small
// progress ring while the row is busy, or "Retry" when its list failed to load.
RippleTap {
    id: row
    property string title: ""
    property string trailing: ""
    property bool busy: false
    property bool failed: false

    cornerRadius: 2
    height: 48
    color: "transparent"

    Text {
        id: label
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: row.title
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: 16
        font.weight: Font.Medium
        lineHeight: 1.25
    }

    Spinner {
        objectName: "rowBusy"
        visible: row.busy
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 12
        height: 12
        strokeWidth: 2
        color: Theme.primary
    }

    Text {
        objectName: "rowRetry"
        visible: row.failed && !row.busy
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: "Retry"
        color: Theme.primary
        font.family: Theme.fontFamily
        font.pixelSize: 14
        font.weight: Font.Medium
    }

    Row {
        visible: !row.busy && !row.failed
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: label.right
        anchors.leftMargin: 8
        layoutDirection: Qt.RightToLeft
        spacing: 2

        IconImage {
            id: arrow
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            sourceSize: Qt.size(40, 40)
            source: "../assets/chevron_right.svg"
            color: Theme.secondaryText
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, parent.width - arrow.width - 2)
            text: row.trailing
            color: Theme.secondaryText
            font.family: Theme.fontFamily
            font.pixelSize: 14
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignRight
        }
    }
}
