import QtQuick
import QtQuick.Controls
import Ketra

// The details sheet: the title with a close button, then the description as HTML.
BottomSheet {
    id: sheet
    property string title: ""
    property string description: ""

    Item {
        width: parent.width
        height: Math.max(300, Math.min(540, content.implicitHeight + 15 + 20))

        Column {
            id: content
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            anchors.topMargin: 15
            anchors.bottomMargin: 20
            spacing: 8

            Row {
                width: parent.width
                Text {
                    width: parent.width - close.width
                    anchors.verticalCenter: parent.verticalCenter
                    text: sheet.title
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 20
                    wrapMode: Text.Wrap
                }
                SmallCircleButton {
                    id: close
                    objectName: "closeDetails"
                    icon: "close"
                    iconSize: 16
                    padding: 6
                    onTapped: sheet.close()
                }
            }
            DescriptionText {
                objectName: "description"
                visible: sheet.description.length > 0
                width: parent.width
                html: sheet.description
                textFormat: Text.RichText
                font.pixelSize: 14
            }
        }
    }
}
