import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ketra

// The viewer's lists (AniList's, or MyAnimeList's when signed in there only): a chip a status with
// its count, then the chosen list's entries (cover, title, "7 / 12", score), latest update first.
// Signed out, a "Sign in" button.
Column {
    id: section
    objectName: "libraryLists"
    readonly property alias pageState: libraryState
    // The part of the section on screen, in its own coordinates: the page sets them.
    property real viewTop: 0
    property real viewHeight: height
    readonly property int rowHeight: 88
    spacing: 12

    LibraryPageState {
        id: libraryState
        Component.onCompleted: loadData()
    }

    ListEditorState { id: editorState }

    ListEditor {
        id: editor
        editorState: editorState
    }

    CompareSheet { id: compareSheet }

    Item {
        width: parent.width
        height: Math.max(listsTitle.implicitHeight, compareButton.height)
        Text {
            id: listsTitle
            objectName: "listsTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: libraryState.tracker !== "" ? libraryState.tracker : "AniList"
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 18
            font.bold: true
        }
        // Signed in to both trackers: where their lists differ, and copying one to the other.
        RippleTap {
            id: compareButton
            objectName: "compareButton"
            visible: AnilistAccount.signedIn && MalAccount.signedIn
            anchors.right: parent.right
            width: compareText.implicitWidth + 20
            height: 30
            cornerRadius: 2
            onTapped: compareSheet.open()
            Text {
                id: compareText
                anchors.centerIn: parent
                text: "Compare with MyAnimeList"
                color: Theme.primary
                font.family: Theme.fontFamily
                font.pixelSize: 13
                font.weight: Font.Medium
            }
        }
    }

    Column {
        visible: libraryState.tracker === ""
        width: parent.width
        spacing: 12
        Text {
            width: parent.width
            text: "Sign in to AniList to see your lists here."
            color: Theme.secondaryText
            font.family: Theme.fontFamily
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        RippleTap {
            objectName: "librarySignIn"
            width: 160
            height: 36
            color: Theme.primary
            cornerRadius: 2
            onTapped: AnilistAccount.signIn()
            Text {
                anchors.centerIn: parent
                text: "Sign in"
                color: Theme.onPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.weight: Font.Medium
            }
        }
    }

    Flow {
        visible: libraryState.tracker !== ""
        width: parent.width
        spacing: 8
        Repeater {
            model: libraryState.lists
            delegate: RippleTap {
                id: chip
                required property var modelData
                readonly property bool chosen: libraryState.status === modelData.status
                objectName: "listChip_" + modelData.status
                width: chipText.implicitWidth + 24
                height: 32
                cornerRadius: 16
                color: chosen ? Theme.primary : Theme.background
                onTapped: libraryState.status = modelData.status
                Text {
                    id: chipText
                    objectName: "chipText"
                    anchors.centerIn: parent
                    text: modelData.name + "  " + modelData.count
                    color: chip.chosen ? Theme.onPrimary : Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                }
            }
        }
    }

    Text {
        visible: libraryState.tracker !== "" && libraryState.error !== ""
        text: libraryState.error
        color: Theme.secondaryText
        font.family: Theme.fontFamily
    }

    // A list may hold thousands of entries: the view is only as tall as the page and moves along as
    // the page scrolls, so that only the rows on screen are made. The area keeps the list's height.
    Item {
        id: entriesArea
        visible: libraryState.tracker !== ""
        width: parent.width
        height: entries.count > 0 ? entries.count * (section.rowHeight + entries.spacing) - entries.spacing : 0

        ListView {
            id: entries
            objectName: "libraryEntries"
            readonly property real windowTop: Math.max(0, Math.min(section.viewTop - entriesArea.y, entriesArea.height - height))
            y: windowTop
            width: parent.width
            height: Math.min(entriesArea.height, section.viewHeight)
            contentY: originY + windowTop
            interactive: false
            spacing: 8
            model: libraryState.entries
            delegate: ListEntryRow {
                width: entries.width
                height: section.rowHeight
                onEditRequested: (row) => {
                    libraryState.edit(editorState, row)
                    editor.open()
                }
            }
            // A new model rewinds the view: it follows the page again.
            onCountChanged: contentY = Qt.binding(() => originY + windowTop)
        }
    }
}
