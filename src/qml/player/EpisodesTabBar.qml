import QtQuick
import QtQuick.Controls.impl
import Ketra

// The tab bar of the player screen: its one tab "Episodes", and the cast button at the right.
Item {
    id: bar
    signal castTapped()
    implicitHeight: 36

    Column {
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        height: 35
        Text {
            id: tab
            height: 33
            text: "Episodes"
            verticalAlignment: Text.AlignVCenter
            color: Theme.primary
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: Font.Medium
        }
        Rectangle { width: tab.width; height: 2; color: Theme.primary }
    }

    RippleTap {
        objectName: "castButton"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        circular: true
        padding: 8
        width: 36
        height: 36
        IconImage {
            width: 20
            height: 20
            sourceSize: Qt.size(40, 40)
            source: "../assets/cast.svg"
            color: Theme.icon
        }
        onTapped: bar.castTapped()
    }
}
