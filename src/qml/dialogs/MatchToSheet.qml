import QtQuick
import QtQuick.Controls
import Ketra

// "Match to…": the candidates the lookup kept for a series, then a search over the catalogue;
// the title chosen is kept as the user's own match, which later scans leave alone. A matched
// series can have its match undone here.
BottomSheet {
    id: sheet
    objectName: "matchToSheet"
    required property LocalLibraryState libraryState
    property string seriesKey
    property string parsedName
    property bool matched: false

    /// Opens the sheet for a series with the lookup's candidates; without any, it searches for
    /// the parsed title at once.
    function openFor(key, name, title, isMatched) {
        seriesKey = key
        parsedName = name
        matched = isMatched === true
        field.text = title
        libraryState.offerCandidates(key)
        libraryState.search(libraryState.candidates.count > 0 ? "" : title)
        open()
    }

    function choose(mediaId) {
        libraryState.matchTo(seriesKey, mediaId)
        close()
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
    Item { width: 1; height: 8 }
    TextButton {
        objectName: "undoMatch"
        x: 16
        visible: sheet.matched
        quiet: true
        text: "Undo match"
        onTapped: {
            sheet.libraryState.undoMatch(sheet.seriesKey)
            sheet.close()
        }
    }
    Text {
        x: 16
        visible: sheet.libraryState.candidates.count > 0
        topPadding: 8
        text: "Candidates"
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: 15
        font.weight: Font.Medium
    }
    Repeater {
        model: sheet.libraryState.candidates
        delegate: MatchChoiceRow {
            objectName: "matchToCandidate_" + mediaId
            x: 8
            width: sheet.width - 16
            onTapped: sheet.choose(mediaId)
        }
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
        delegate: MatchChoiceRow {
            objectName: "matchToResult_" + mediaId
            x: 8
            width: sheet.width - 16
            onTapped: sheet.choose(mediaId)
        }
    }
    Item { width: 1; height: 20 }
}
