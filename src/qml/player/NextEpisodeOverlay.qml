import QtQuick
import Ketra

// The end of an episode: the seconds left before the next one, "Play now" and "Cancel".
Rectangle {
    id: overlay
    property NextEpisodeCountdown countdown: null
    signal playNow()

    visible: countdown !== null && countdown.active
    width: column.implicitWidth + 32
    height: column.implicitHeight + 24
    radius: 8
    color: "#E0202020"
    border.color: Qt.rgba(1, 1, 1, 0.2)

    Column {
        id: column
        anchors.centerIn: parent
        spacing: 12

        Text {
            objectName: "countdownText"
            text: "Next episode in " + (overlay.countdown ? overlay.countdown.secondsLeft : 0) + " s"
            color: "white"
            font.family: Theme.fontFamily
            font.pixelSize: 16
            font.bold: true
        }
        Row {
            spacing: 8
            OverlayButton {
                objectName: "playNowButton"
                text: "Play now"
                filled: true
                onTapped: overlay.playNow()
            }
            OverlayButton {
                objectName: "cancelNextButton"
                text: "Cancel"
                onTapped: overlay.countdown.cancel()
            }
        }
    }
}
