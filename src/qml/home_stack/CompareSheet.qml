import QtQuick
import QtQuick.Controls
import Ketra

// "Compare with MyAnimeList": the titles whose entries differ between the two trackers, each with
// both sides and what differs, and buttons that copy one side to the other, row by row or all.
BottomSheet {
    id: sheet
    objectName: "compareSheet"
    readonly property alias compareState: compareState

    onOpened: compareState.loadData()

    TrackerCompareState { id: compareState }

    component SheetButton: RippleTap {
        id: button
        property string label
        property bool filled: false
        width: buttonText.implicitWidth + 20
        height: 30
        cornerRadius: 2
        color: filled ? Theme.primary : "transparent"
        Text {
            id: buttonText
            anchors.centerIn: parent
            text: button.label
            color: button.filled ? Theme.onPrimary : Theme.primary
            font.family: Theme.fontFamily
            font.pixelSize: 13
            font.weight: Font.Medium
        }
    }

    Column {
        width: sheet.width
        padding: 16
        spacing: 12

        Text {
            text: "Compare with MyAnimeList"
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 18
            font.bold: true
        }

        Text {
            objectName: "compareSummary"
            width: sheet.width - 32
            wrapMode: Text.Wrap
            text: compareState.loading ? "Reading both lists…"
                  : compareState.error !== "" ? compareState.error
                  : compareRows.count === 0 ? "Both lists agree."
                  : compareRows.count + (compareRows.count === 1 ? " title differs" : " titles differ")
            color: Theme.secondaryText
            font.family: Theme.fontFamily
            font.pixelSize: 13
        }

        Row {
            spacing: 8
            visible: !compareState.loading && compareRows.count > 0
            SheetButton {
                objectName: "copyAllToMal"
                label: "Copy all to MyAnimeList"
                filled: true
                onTapped: compareState.copyAllToMal()
            }
            SheetButton {
                objectName: "copyAllToAnilist"
                label: "Copy all to AniList"
                onTapped: compareState.copyAllToAnilist()
            }
        }

        ListView {
            id: compareRows
            objectName: "compareRows"
            width: sheet.width - 32
            height: Math.min(contentHeight, 420)
            clip: true
            spacing: 8
            model: compareState.rows
            delegate: Rectangle {
                id: rowItem
                required property int index
                required property string title
                required property string anilist
                required property string mal
                required property string differences
                width: compareRows.width
                height: rowColumn.implicitHeight + 16
                radius: 4
                color: Theme.background

                Column {
                    id: rowColumn
                    x: 12
                    y: 8
                    width: parent.width - 24
                    spacing: 4
                    Text {
                        width: parent.width
                        text: rowItem.title
                        elide: Text.ElideRight
                        color: Theme.text
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        font.weight: Font.Medium
                    }
                    Text {
                        text: "AniList: " + rowItem.anilist
                        color: Theme.text
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                    }
                    Text {
                        text: "MyAnimeList: " + rowItem.mal
                        color: Theme.text
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                    }
                    Row {
                        width: parent.width
                        spacing: 8
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - toMal.width - toAnilist.width - 16
                            text: "Differs: " + rowItem.differences
                            elide: Text.ElideRight
                            color: Theme.secondaryText
                            font.family: Theme.fontFamily
                            font.pixelSize: 12
                        }
                        SheetButton {
                            id: toMal
                            objectName: "copyToMal"
                            label: "To MyAnimeList"
                            onTapped: compareState.copyToMal(rowItem.index)
                        }
                        SheetButton {
                            id: toAnilist
                            objectName: "copyToAnilist"
                            label: "To AniList"
                            onTapped: compareState.copyToAnilist(rowItem.index)
                        }
                    }
                }
            }
        }
    }
}
