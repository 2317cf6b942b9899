import QtQuick
import Ketra

// The Library tab's "Continue watching": the same titles as the latest releases' row, as a
// wrapping grid of cards. Nothing shows while there is none.
Column {
    id: section
    objectName: "libraryContinueWatching"
    readonly property alias model: continueModel
    visible: continueModel.count > 0
    height: visible ? implicitHeight : 0
    spacing: 12

    ContinueWatchingModel { id: continueModel }

    Text {
        text: "Continue watching"
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: 18
        font.bold: true
    }
    Flow {
        width: section.width
        spacing: 8
        Repeater {
            model: continueModel
            delegate: ContinueWatchingCard { model: continueModel }
        }
    }
}
