import QtQuick
import QtQuick.Controls.impl
import Ketra

// Shown in place of a part of a screen that could not be built: on a #132149 box, a code icon,
// the error in bold, its stack (14 lines at most) and "Save Screenshot", which emits
// `saveScreenshot` and saves a picture of the window.
Item {
    id: view
    property string error: ""
    property string stack: ""

    signal saveScreenshot()
    onSaveScreenshot: Screenshots.takeAppScreenshot()

    implicitWidth: box.implicitWidth + 16
    implicitHeight: box.implicitHeight + 16
    clip: true

    Rectangle {
        id: box
        anchors.centerIn: parent
        width: Math.min(view.width - 16, column.implicitWidth + 30)
        height: Math.min(view.height - 16, column.implicitHeight + 30)
        implicitWidth: column.implicitWidth + 30
        implicitHeight: column.implicitHeight + 30
        color: "#132149"
        clip: true

        Column {
            id: column
            x: 15
            y: 15
            width: box.width - 30

            IconImage {
                width: 20
                height: 20
                sourceSize: Qt.size(40, 40)
                source: "../assets/code.svg"
                color: "white"
            }
            Item { width: 1; height: 10 }
            Text {
                objectName: "buildError"
                width: parent.width
                text: view.error
                color: "white"
                font.family: Theme.fontFamily
                font.pixelSize: 10
                font.weight: Font.Bold
                wrapMode: Text.Wrap
            }
            Item { width: 1; height: 5 }
            Text {
                width: parent.width
                text: view.stack
                color: "white"
                font.family: Theme.fontFamily
                font.pixelSize: 10
                maximumLineCount: 14
                elide: Text.ElideRight
                wrapMode: Text.Wrap
            }
            Item { width: 1; height: 8 }
            RippleTap {
                padding: 8
                onTapped: view.saveScreenshot()
                Text {
                    text: "Save Screenshot"
                    color: "white"
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                }
            }
        }
    }
}
