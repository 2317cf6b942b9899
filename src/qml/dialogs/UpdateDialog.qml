import QtQuick
import QtQuick.Controls
import Ketra

// Offers the newer release: its page and the package. Neither button closes it.
ThemedDialog {
    id: dialog
    title: "New"
    anchors.centerIn: Overlay.overlay
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Math.min(parent ? parent.width - 80 : 400, 400)

    contentItem: Text {
        text: "New version availableヾ(≧ ▽ ≦)ゝ"
        color: Theme.secondaryText
        font.family: Theme.fontFamily
        font.pixelSize: 16
        wrapMode: Text.Wrap
    }

    footer: Row {
        layoutDirection: Qt.RightToLeft
        padding: 8
        spacing: 8
        Repeater {
            model: [["Update", "updatePackageUrl"], ["Releases", "releasePageUrl"]]
            Button {
                text: modelData[0]
                flat: true
                font.family: Theme.fontFamily
                // A flat button of this style draws its text in windowText.
                palette.buttonText: Theme.primary
                palette.windowText: Theme.primary
                onClicked: Launchers.openSetting(modelData[1])
            }
        }
    }
}
