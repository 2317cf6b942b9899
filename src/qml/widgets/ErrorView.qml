import QtQuick
import Ketra

// The error view: the face "Σ(oﾟдﾟoﾉ)" as a text button, centred, with what failed (`message`)
// under it and a "Retry" button; either click emits `retry`.
Item {
    id: view
    property string message: ""
    signal retry()

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    Column {
        id: column
        anchors.centerIn: parent
        spacing: 8

        RippleTap {
            id: button
            objectName: "errorFace"
            anchors.horizontalCenter: parent.horizontalCenter
            padding: 8
            cornerRadius: 4
            onTapped: view.retry()

            Text {
                text: "Σ(oﾟдﾟoﾉ)"
                color: Theme.primary
                font.family: Theme.fontFamily
                font.pixelSize: 36
            }
        }

        Text {
            objectName: "errorMessage"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, Math.max(view.width, 200) - 32)
            visible: view.message !== ""
            text: view.message
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 15
        }

        RippleTap {
            objectName: "errorRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            padding: 10
            cornerRadius: 18
            color: Theme.primary
            onTapped: view.retry()

            Text {
                text: "Retry"
                color: "white"
                font.family: Theme.fontFamily
                font.pixelSize: 15
                font.bold: true
            }
        }
    }
}
