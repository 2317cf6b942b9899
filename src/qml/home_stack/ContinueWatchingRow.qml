import QtQuick
import Ketra

// "Continue watching" at the top of the latest releases: the titles with an unfinished episode,
// most recent first, in one row that scrolls sideways. Nothing shows while there is none.
Column {
    id: row
    objectName: "continueWatchingRow"
    readonly property alias model: continueModel
    visible: continueModel.count > 0
    height: visible ? implicitHeight : 0
    spacing: 8

    ContinueWatchingModel { id: continueModel }

    Text {
        x: 16
        text: "Continue watching"
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: 16
        font.bold: true
    }
    ListView {
        objectName: "continueWatchingList"
        width: row.width
        height: 88
        orientation: ListView.Horizontal
        leftMargin: 16
        rightMargin: 16
        spacing: 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: continueModel
        delegate: ContinueWatchingCard { model: continueModel }
    }
}
