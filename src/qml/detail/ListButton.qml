import QtQuick
import QtQuick.Controls
import Ketra

// "ADD TO LIST", or the entry's status and progress ("WATCHING 7/12"): opens the list editor.
// Signed out, it starts the AniList sign-in.
RippleTap {
    id: button
    objectName: "addToList"
    property QtObject record
    readonly property alias editorState: editorState

    height: 36
    color: Theme.primary
    cornerRadius: 2
    onTapped: AnilistAccount.signedIn ? editor.open() : AnilistAccount.signIn()

    ListEditorState {
        id: editorState
        record: button.record
    }

    Text {
        objectName: "listButtonText"
        anchors.centerIn: parent
        text: editorState.buttonText
        color: Theme.onPrimary
        font.family: Theme.fontFamily
        font.pixelSize: 14
        font.weight: Font.Medium
    }

    ListEditor {
        id: editor
        editorState: editorState
    }
}
