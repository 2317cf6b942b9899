import QtQuick
import Ketra

// Bottom right of the video: the button that skips the interval the position is in ("Skip
// opening"), the note of the last skip with "Undo" for 5 s, and what marking has done.
Column {
    id: overlay
    property EpisodeSkips skips: null
    spacing: 8

    OverlayButton {
        objectName: "skipButton"
        anchors.right: parent.right
        visible: overlay.skips !== null && overlay.skips.buttonShown
        text: overlay.skips ? overlay.skips.buttonText : ""
        filled: true
        onTapped: overlay.skips.skip()
    }

    Rectangle {
        objectName: "skipToast"
        anchors.right: parent.right
        visible: overlay.skips !== null && overlay.skips.undoText !== ""
        width: toastRow.implicitWidth + 24
        height: toastRow.implicitHeight + 12
        radius: height / 2
        color: "#E0202020"
        border.color: Qt.rgba(1, 1, 1, 0.2)
        Row {
            id: toastRow
            anchors.centerIn: parent
            spacing: 12
            Text {
                objectName: "skipToastText"
                anchors.verticalCenter: parent.verticalCenter
                text: overlay.skips ? overlay.skips.undoText : ""
                color: "white"
                font.family: Theme.fontFamily
                font.pixelSize: 14
            }
            OverlayButton {
                objectName: "undoSkipButton"
                text: "Undo"
                onTapped: overlay.skips.undo()
            }
        }
    }

    Rectangle {
        objectName: "skipMarkNote"
        anchors.right: parent.right
        visible: overlay.skips !== null && overlay.skips.markText !== ""
        width: markText.implicitWidth + 24
        height: markText.implicitHeight + 12
        radius: height / 2
        color: "#E0202020"
        Text {
            id: markText
            anchors.centerIn: parent
            text: overlay.skips ? overlay.skips.markText : ""
            color: "white"
            font.family: Theme.fontFamily
            font.pixelSize: 13
        }
    }
}
