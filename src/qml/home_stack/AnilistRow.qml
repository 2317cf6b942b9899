import QtQuick
import QtQuick.Controls
import Ketra

// The Me page's "AniList" row: signed out, "Sign in" and "Paste token"; signed in, the avatar and
// name, the changes still waiting, and "Sign out". Says so when the token lasts this session only.
MeRow {
    id: row
    objectName: "anilistRow"
    title: AnilistAccount.signedIn ? AnilistAccount.name : "AniList"
    icon: AnilistAccount.signedIn ? AnilistAccount.avatar : "../assets/library.svg"
    iconColor: AnilistAccount.signedIn ? "transparent" : Theme.primary
    iconWidth: 24
    onTapped: if (!AnilistAccount.signedIn) AnilistAccount.signIn()


    trailing: Row {
        spacing: 12
        Text {
            objectName: "anilistNote"
            anchors.verticalCenter: parent.verticalCenter
            text: !AnilistAccount.signedIn ? (AnilistAccount.signingIn ? "Waiting for the browser…" : "Signed out")
                  : AnilistAccount.pendingChanges > 0 ? AnilistAccount.pendingChanges + (AnilistAccount.pendingChanges === 1 ? " change waiting" : " changes waiting")
                  : AnilistAccount.sessionOnly ? "No keyring: signed in for this session only" : ""
            color: Theme.secondaryText
            font.family: Theme.fontFamily
            font.pixelSize: 12
        }
        Repeater {
            model: AnilistAccount.signedIn ? [{ name: "anilistSignOut", text: "Sign out" }]
                                           : [{ name: "anilistSignIn", text: "Sign in" }, { name: "anilistPaste", text: "Paste token" }]
            delegate: RippleTap {
                required property var modelData
                objectName: modelData.name
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                width: label.implicitWidth + 20
                height: 30
                cornerRadius: 2
                color: modelData.name === "anilistSignIn" ? Theme.primary : "transparent"
                onTapped: {
                    if (modelData.name === "anilistSignIn")
                        AnilistAccount.signIn()
                    else if (modelData.name === "anilistPaste")
                        pinDialog.open()
                    else
                        AnilistAccount.signOut()
                }
                Text {
                    id: label
                    anchors.centerIn: parent
                    text: modelData.text
                    color: modelData.name === "anilistSignIn" ? Theme.onPrimary : Theme.primary
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    font.weight: Font.Medium
                }
            }
        }
    }

    PinDialog { id: pinDialog }
}
