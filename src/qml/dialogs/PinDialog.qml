import QtQuick
import QtQuick.Controls
import Ketra

// The pin flow: AniList shows the token on its page and the user pastes it here.
ThemedDialog {
    id: dialog
    objectName: "pinDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 32 : 420)
    title: "Paste your AniList token"
    standardButtons: Dialog.Cancel | Dialog.Ok
    onOpened: field.text = ""
    onAccepted: AnilistAccount.signInWithToken(field.text)

    Column {
        width: parent.width
        spacing: 8
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            text: "Authorize Ketra on AniList, copy the token it shows, and paste it below."
            color: Theme.secondaryText
            font.family: Theme.fontFamily
        }
        TextField {
            id: field
            objectName: "pinField"
            width: parent.width
            echoMode: TextInput.Password
            placeholderText: "Token"
        }
    }
}
