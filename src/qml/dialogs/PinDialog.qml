import QtQuick
import QtQuick.Controls
import Ketra

// The pin flow: AniList shows the token on its page and the user pastes it here. The dialog stays
// open until AniList takes the token; a refused one's reason stays shown until the next try.
ThemedDialog {
    id: dialog
    objectName: "pinDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 32 : 420)
    title: "Paste your AniList token"
    standardButtons: Dialog.Cancel | Dialog.Apply
    property bool tried: false

    function send() {
        tried = true
        AnilistAccount.signInWithToken(field.text)
    }

    onOpened: {
        field.text = ""
        tried = false
        field.forceActiveFocus()
    }
    onApplied: send()
    Component.onCompleted: {
        const apply = standardButton(Dialog.Apply)
        if (apply)
            apply.text = "Sign in"
    }

    Connections {
        target: AnilistAccount
        function onSignedInChanged() {
            if (AnilistAccount.signedIn && dialog.opened)
                dialog.close()
        }
    }

    Column {
        width: parent.width
        spacing: 12
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            text: "Authorize Ketra on AniList, copy the token it shows, and paste it below."
            color: Theme.secondaryText
            font.family: Theme.fontFamily
        }
        TextButton {
            objectName: "pinGetToken"
            text: "Get a token on AniList"
            onTapped: AnilistAccount.openPinPage()
        }
        TextField {
            id: field
            objectName: "pinField"
            width: parent.width
            echoMode: TextInput.Password
            placeholderText: "Token"
            color: Theme.text
            placeholderTextColor: Theme.secondaryText
            onAccepted: dialog.send()
        }
        Text {
            objectName: "pinError"
            width: parent.width
            visible: dialog.tried && !AnilistAccount.signingIn && AnilistAccount.signInError !== ""
            text: AnilistAccount.signInError
            wrapMode: Text.Wrap
            color: Theme.error
            font.family: Theme.fontFamily
        }
    }
}
