import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Ketra

// "On this computer": the library folders with "Add folder" and a remove action each, the scan's
// progress with cancel, the cards of the series found (a tap plays them from the files), and the
// files that match no title with "Match to…".
Column {
    id: section
    objectName: "localLibrary"
    readonly property alias libraryState: localState
    readonly property alias matchSheet: matchTo
    readonly property alias seriesSheet: seriesSheet
    spacing: 12

    LocalLibraryState { id: localState }

    Item {
        width: parent.width
        height: 36
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "On this computer"
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 18
            font.bold: true
        }
        TextButton {
            objectName: "addFolder"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: localState.available
            text: "Add folder"
            onTapped: folderDialog.open()
        }
    }

    Repeater {
        model: localState.folders
        delegate: Item {
            required property string path
            required property bool removable
            required property bool offline
            width: section.width
            height: 28
            Text {
                anchors.left: parent.left
                anchors.right: folderEnd.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: path + (offline ? "  (offline)" : "")
                color: offline ? Theme.secondaryText : Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: 13
                elide: Text.ElideMiddle
            }
            Item {
                id: folderEnd
                anchors.right: parent.right
                width: remove.visible ? remove.width : fromSettings.implicitWidth
                height: parent.height
                TextButton {
                    id: remove
                    objectName: "removeFolder"
                    visible: removable
                    quiet: true
                    height: 26
                    text: "Remove"
                    onTapped: localState.removeFolder(path)
                }
                Text {
                    id: fromSettings
                    visible: !removable
                    anchors.verticalCenter: parent.verticalCenter
                    text: "from settings"
                    color: Theme.secondaryText
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                }
            }
        }
    }

    Row {
        objectName: "scanProgress"
        visible: localState.scanning
        spacing: 12
        Spinner { width: 16; height: 16; anchors.verticalCenter: parent.verticalCenter }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: localState.progressText
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 13
        }
        TextButton {
            objectName: "cancelScan"
            quiet: true
            height: 26
            text: "Cancel"
            onTapped: localState.cancelScan()
        }
    }

    Text {
        visible: localState.available && !localState.scanning && localState.series.count === 0
                 && localState.unmatched.count === 0
        width: parent.width
        text: localState.folders.count === 0 ? "Add a folder of video files to watch them here."
                                              : "No video files in these folders."
        color: Theme.secondaryText
        font.family: Theme.fontFamily
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }

    Text {
        objectName: "offlineNote"
        visible: localState.catalogueOffline && (localState.series.count > 0 || localState.unmatched.count > 0)
        width: parent.width
        text: "Offline: matches from the last scan"
        color: Theme.secondaryText
        font.family: Theme.fontFamily
        font.pixelSize: 13
        font.italic: true
        wrapMode: Text.Wrap
    }

    Row {
        visible: localState.series.count > 0
        spacing: 8
        Repeater {
            model: ["Last watched", "Title", "Date added"]
            delegate: RippleTap {
                id: orderChip
                required property string modelData
                required property int index
                objectName: "order_" + index
                readonly property bool chosen: localState.order === index
                width: orderText.implicitWidth + 24
                height: 30
                cornerRadius: 15
                color: chosen ? Theme.primary : Theme.background
                onTapped: localState.order = index
                Text {
                    id: orderText
                    anchors.centerIn: parent
                    text: orderChip.modelData
                    color: orderChip.chosen ? Theme.onPrimary : Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                }
            }
        }
    }

    Flow {
        objectName: "localSeries"
        width: parent.width
        spacing: 12
        Repeater {
            model: localState.series
            delegate: LocalSeriesCard {
                id: seriesCard
                onTapped: Router.push("ketra://anime/player", localState.routeArgument(index))
                onDetailsWanted: seriesSheet.openForRow(seriesCard, true)
            }
        }
    }

    Text {
        visible: localState.unmatched.count > 0
        text: "Unmatched"
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: 16
        font.weight: Font.Medium
    }

    Repeater {
        model: localState.unmatched
        delegate: RippleTap {
            id: unmatchedRow
            required property string seriesKey
            required property string title
            required property string parsedName
            required property string summary
            required property string reason
            required property real score
            required property bool manual
            required property bool offline
            objectName: "unmatched_" + index
            required property int index
            width: section.width
            height: 56
            cornerRadius: 2
            color: Theme.background
            onTapped: seriesSheet.openForRow(unmatchedRow, false)
            Column {
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.right: matchButton.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    width: parent.width
                    text: unmatchedRow.parsedName
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    elide: Text.ElideRight
                }
                Text {
                    width: parent.width
                    text: unmatchedRow.summary + (unmatchedRow.offline ? " \u00B7 offline" : "")
                    color: Theme.secondaryText
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
            }
            TextButton {
                id: matchButton
                objectName: "matchTo_" + unmatchedRow.index
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                visible: unmatchedRow.seriesKey !== ""
                quiet: true
                text: "Match to\u2026"
                onTapped: matchTo.openFor(unmatchedRow.seriesKey, unmatchedRow.parsedName, unmatchedRow.title, false)
            }
        }
    }

    FolderDialog {
        id: folderDialog
        title: "Add folder"
        onAccepted: localState.addFolder(selectedFolder)
    }

    MatchToSheet {
        id: matchTo
        libraryState: localState
    }

    LocalSeriesSheet {
        id: seriesSheet
        property int row: -1
        function openForRow(card, isMatched) {
            row = card.index
            openFor(card, isMatched)
        }
        onPlayWanted: Router.push("ketra://anime/player", matched ? localState.routeArgument(row)
                                                                  : localState.unmatchedRouteArgument(row))
        onMatchWanted: matchTo.openFor(seriesKey, parsedName, title, matched)
    }
}
