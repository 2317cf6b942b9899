import QtQuick
import QtQuick.Controls.impl
import QtQuick.Layouts
import Ketra

// One device of the casting dialog: name over address and type; the selected device shows a
// progress ring while casting, else a check mark.
RippleTap {
    id: row
    property string title
    property string subtitle
    property bool selected: false
    property bool casting: false

    objectName: "dlnaDeviceRow"
    height: 68
    cornerRadius: 2
    color: Theme.pageBackground

    RowLayout {
        x: 16
        y: 8
        width: row.width - 32
        height: row.height - 16
        spacing: 8

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: row.title
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: 15
                elide: Text.ElideRight
            }
            Text {
                objectName: "dlnaDeviceSubtitle"
                Layout.fillWidth: true
                text: row.subtitle
                color: Theme.secondaryText
                font.family: Theme.fontFamily
                font.pixelSize: 12
                lineHeight: 1.1
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }

        Spinner {
            visible: row.selected && row.casting
            Layout.preferredWidth: 15
            Layout.preferredHeight: 15
            color: Theme.primary
            strokeWidth: 2
        }
        IconImage {
            objectName: "dlnaSelectedMark"
            visible: row.selected && !row.casting
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            sourceSize: Qt.size(40, 40)
            source: "../assets/cast/check_circle.svg"
            color: Theme.primary
        }
    }
}
