import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ketra

// The list editor: status, progress with − and +, the score in the account's format, "Save",
// and "Remove from list" after a confirmation.
BottomSheet {
    id: sheet
    objectName: "listEditor"
    property ListEditorState editorState
    property string status: "CURRENT"
    property int progress: 0
    property real score: 0
    readonly property string format: AnilistAccount.scoreFormat

    onAboutToShow: {
        status = editorState.listed ? editorState.status : "CURRENT"
        progress = editorState.progress
        score = editorState.score
    }

    Column {
        width: parent.width
        padding: 20
        spacing: 16

        Text {
            text: editorState && editorState.listed ? "Edit list entry" : "Add to list"
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 18
            font.bold: true
        }

        Flow {
            width: parent.width - 40
            spacing: 8
            Repeater {
                model: sheet.editorState ? sheet.editorState.statuses() : []
                delegate: RippleTap {
                    id: chip
                    required property string modelData
                    readonly property bool chosen: sheet.status === modelData
                    objectName: "status_" + modelData
                    width: statusText.implicitWidth + 24
                    height: 32
                    cornerRadius: 16
                    color: chosen ? Theme.primary : Theme.background
                    onTapped: sheet.status = modelData
                    Text {
                        id: statusText
                        objectName: "statusText"
                        anchors.centerIn: parent
                        text: sheet.editorState.statusName(chip.modelData)
                        color: chip.chosen ? Theme.onPrimary : Theme.text
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                    }
                }
            }
        }

        EditorStepper {
            objectName: "progressStepper"
            label: "Progress"
            value: sheet.progress
            maximum: editorState && editorState.episodes > 0 ? editorState.episodes : 100000
            step: 1
            text: sheet.progress + " / " + (editorState && editorState.episodes > 0 ? editorState.episodes : "?")
            onChanged: (value) => sheet.progress = value
        }

        EditorStepper {
            objectName: "scoreStepper"
            label: "Score"
            value: sheet.score
            maximum: sheet.editorState.maxScore(sheet.format)
            step: sheet.editorState.scoreStep(sheet.format)
            text: sheet.score + " / " + maximum
            onChanged: (value) => sheet.score = value
        }

        Row {
            spacing: 12
            RippleTap {
                objectName: "listSave"
                width: 120
                height: 36
                color: Theme.primary
                cornerRadius: 2
                onTapped: {
                    sheet.editorState.save(sheet.status, sheet.progress, sheet.score)
                    sheet.close()
                }
                Text {
                    anchors.centerIn: parent
                    text: "Save"
                    color: Theme.onPrimary
                    font.family: Theme.fontFamily
                    font.weight: Font.Medium
                }
            }
            RippleTap {
                objectName: "listRemove"
                visible: sheet.editorState && sheet.editorState.listed
                width: 160
                height: 36
                cornerRadius: 2
                onTapped: confirm.open()
                Text {
                    anchors.centerIn: parent
                    text: "Remove from list"
                    color: Theme.primary
                    font.family: Theme.fontFamily
                    font.weight: Font.Medium
                }
            }
        }
    }

    ThemedDialog {
        id: confirm
        objectName: "removeConfirm"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(420, parent ? parent.width - 32 : 420)
        title: "Remove this title from your list?"
        standardButtons: Dialog.Cancel | Dialog.Ok
        onAccepted: {
            sheet.editorState.remove()
            sheet.close()
        }
    }
}
