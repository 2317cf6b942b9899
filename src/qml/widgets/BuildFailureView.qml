import QtQuick
import Ketra

// Shown in place of a part of a screen that could not be built.
Item {
    id: view
    property string error: ""
    property string stack: ""
    implicitWidth: box.implicitWidth + 16
    implicitHeight: box.implicitHeight + 16

    Rectangle {
        id: box
        anchors.centerIn: parent
        width: Math.min(parent.width - 16, column.implicitWidth + 30)
        implicitWidth: column.implicitWidth + 30
        implicitHeight: column.implicitHeight + 30
        height: implicitHeight
        color: "#132149"

        Column {
            id: column
            x: 15
            y: 15
            width: box.width - 30
            spacing: 0
            Text { text: "</>"; color: "white"; font.pixelSize: 20; font.bold: true }
            Item { width: 1; height: 10 }
            Text { width: parent.width; text: view.error; color: "white"; font.pixelSize: 10; font.weight: Font.Bold; wrapMode: Text.Wrap }
            Item { width: 1; height: 5 }
            Text { width: parent.width; text: view.stack; color: "white"; font.pixelSize: 10; maximumLineCount: 14; elide: Text.ElideRight; wrapMode: Text.Wrap }
            Item { width: 1; height: 8 }
            Text { text: "Save Screenshot"; color: "white"; padding: 8 }
        }
    }
}
