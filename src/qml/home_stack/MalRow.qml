import QtQuick
import QtQuick.Controls
import Ketra

// The Me page's "MyAnimeList" row, beside AniList's: signed out, "Sign in"; signed in, the avatar
// and name, the changes still waiting, and "Sign out".
MeRow {
    id: row
    objectName: "malRow"
    title: MalAccount.signedIn ? MalAccount.name : "MyAnimeList"
    icon: MalAccount.signedIn ? MalAccount.avatar : "../assets/list.svg"
    iconColor: MalAccount.signedIn ? "transparent" : Theme.primary
    iconWidth: 24
    onTapped: if (!MalAccount.signedIn) MalAccount.signIn()

    trailing: Row {
        spacing: 12
        Text {
            objectName: "malNote"
            anchors.verticalCenter: parent.verticalCenter
            text: !MalAccount.signedIn ? (MalAccount.signingIn ? "Waiting for the browser…" : "Signed out")
                  : MalAccount.pendingChanges > 0 ? MalAccount.pendingChanges + (MalAccount.pendingChanges === 1 ? " change waiting" : " changes waiting")
                  : MalAccount.sessionOnly ? "No keyring: signed in for this session only" : ""
            color: Theme.secondaryText
            font.family: Theme.fontFamily
            font.pixelSize: 12
        }
        RippleTap {
            objectName: MalAccount.signedIn ? "malSignOut" : "malSignIn"
            anchors.verticalCenter: parent.verticalCenter
            width: label.implicitWidth + 20
            height: 30
            cornerRadius: 2
            color: MalAccount.signedIn ? "transparent" : Theme.primary
            onTapped: MalAccount.signedIn ? MalAccount.signOut() : MalAccount.signIn()
            Text {
                id: label
                anchors.centerIn: parent
                text: MalAccount.signedIn ? "Sign out" : "Sign in"
                color: MalAccount.signedIn ? Theme.primary : Theme.onPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 13
                font.weight: Font.Medium
            }
        }
    }
}
