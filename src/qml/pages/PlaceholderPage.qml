import QtQuick
import QtQuick.Controls
import Ketra

// A screen that is still to come: its name on the page background, with a way back.
Page {
    id: page
    background: Rectangle { color: Theme.pageBackground }

    Column {
        anchors.centerIn: parent
        spacing: 16
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: page.title
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 24
            font.bold: true
        }
        Button {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: page.StackView.index > 0
            text: "Back"
            onClicked: Router.pop()
        }
    }
}
