import QtQuick
import QtQuick.Controls
import Ketra

// "Match to…": a search over the catalogue for one unmatched series; the title chosen is kept
// as the user's own match, which later scans leave alone.
BottomSheet {
    id: sheet
    objectName: "matchToSheet"
    required property LocalLibraryState libraryState
    property string seriesKey
    property string parsedName

    /// Opens the sheet for a series, searching for its parsed title at once.
    function openFor(key, name, title) {
        seriesKey = key
        parsedName = name
        field.text = title
        libraryState.search(title)
        open()
    }

    Item { width: 1; height: 16 }
    Text {
        x: 16
        width: parent.width - 32
        text: "Match to\u2026"
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: 20
        font.weight: Font.Medium
    }
    Text {
        x: 16
        width: parent.width - 32
        text: sheet.parsedName
        color: Theme.secondaryText
        font.family: Theme.fontFamily
        font.pixelSize: 13
        elide: Text.ElideRight
    }
    Item { width: 1; height: 12 }
    TextField {
        id: field
        objectName: "matchToField"
        x: 16
        width: parent.width - 32
        placeholderText: "Search the catalogue"
        placeholderTextColor: Theme.secondaryText
        color: Theme.text
        font.family: Theme.fontFamily
        background: Rectangle {
            color: Theme.background
            border.width: field.activeFocus ? 2 : 1
            border.color: field.activeFocus ? Theme.primary : Theme.divider
            radius: 2
        }
        onTextEdited: typing.restart()
        onAccepted: sheet.libraryState.search(text)
        Timer {
            id: typing
            interval: 350
            onTriggered: sheet.libraryState.search(field.text)
        }
    }
    Item { width: 1; height: 8 }
    Text {
        x: 16
        visible: sheet.libraryState.searching || sheet.libraryState.searchError !== ""
        text: sheet.libraryState.searching ? "loading\u00B7\u00B7\u00B7" : sheet.libraryState.searchError
        color: Theme.secondaryText
        font.family: Theme.fontFamily
        font.pixelSize: 13
    }
    Repeater {
        model: sheet.libraryState.searchResults
        delegate: RippleTap {
            id: result
            required property var modelData
            objectName: "matchToResult_" + modelData.id
            x: 8
            width: sheet.width - 16
            height: 72
            cornerRadius: 2
            onTapped: {
                sheet.libraryState.matchTo(sheet.seriesKey, modelData.id)
                sheet.close()
            }
            Image {
                id: resultCover
                x: 8
                y: 6
                width: 43
                height: 60
                fillMode: Image.PreserveAspectCrop
                source: result.modelData.cover
                asynchronous: true
                sourceSize: Qt.size(86, 120)
            }
            Column {
                anchors.left: resultCover.right
                anchors.leftMargin: 12
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Text {
                    width: parent.width
                    text: result.modelData.title
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    elide: Text.ElideRight
                }
                Text {
                    width: parent.width
                    text: [result.modelData.year > 0 ? result.modelData.year : "",
                           result.modelData.romaji !== result.modelData.title ? result.modelData.romaji : ""]
                          .filter(part => part !== "").join(" \u00B7 ")
                    color: Theme.secondaryText
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
            }
        }
    }
    Item { width: 1; height: 20 }
}
