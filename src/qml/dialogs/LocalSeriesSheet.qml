import QtQuick
import QtQuick.Controls
import Ketra

// A series on this computer: what its file names tell, the catalogue media it is matched to
// and why, with "Play" and "Match to…".
BottomSheet {
    id: sheet
    objectName: "localSeriesSheet"
    property string seriesKey
    property string title
    property string parsedName
    property string summary
    property string reason
    property real score: 0
    property bool matched: false
    property bool manual: false

    signal playWanted()
    signal matchWanted()

    /// Opens the sheet for one card or row of the section (its model's roles).
    function openFor(card, isMatched) {
        seriesKey = card.seriesKey
        title = card.title
        parsedName = card.parsedName
        summary = card.summary
        reason = card.reason
        score = card.score
        manual = card.manual
        matched = isMatched
        open()
    }

    Item { width: 1; height: 16 }
    Text {
        x: 16
        width: parent.width - 32
        text: sheet.title
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: 20
        font.weight: Font.Medium
        wrapMode: Text.Wrap
    }
    Text {
        x: 16
        width: parent.width - 32
        text: sheet.parsedName + " \u00B7 " + sheet.summary
        color: Theme.secondaryText
        font.family: Theme.fontFamily
        font.pixelSize: 13
        elide: Text.ElideRight
    }
    Item { width: 1; height: 16 }
    Text {
        x: 16
        text: sheet.matched ? (sheet.manual ? "Matched by you" : "Why this match") : "Not matched"
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: 15
        font.weight: Font.Medium
    }
    Item { width: 1; height: 4 }
    Text {
        objectName: "matchReason"
        x: 16
        width: parent.width - 32
        visible: text !== ""
        text: sheet.reason
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }
    Text {
        x: 16
        visible: sheet.matched && !sheet.manual
        text: "Score " + Math.round(sheet.score * 100) + "%"
        color: Theme.secondaryText
        font.family: Theme.fontFamily
        font.pixelSize: 12
    }
    Item { width: 1; height: 16 }
    Row {
        x: 16
        spacing: 12
        TextButton {
            objectName: "seriesPlay"
            text: "Play"
            onTapped: { sheet.close(); sheet.playWanted() }
        }
        TextButton {
            objectName: "seriesMatchTo"
            visible: sheet.seriesKey !== ""
            quiet: true
            text: "Match to\u2026"
            onTapped: { sheet.close(); sheet.matchWanted() }
        }
    }
    Item { width: 1; height: 20 }
}
