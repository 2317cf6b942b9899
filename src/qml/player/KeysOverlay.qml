import QtQuick
import QtQuick.Controls
import Ketra

// Every key of the player, from the controls' key map, in two columns over the page.
Popup {
    id: popup
    property PlayerControlsState controls: null

    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(parent ? parent.width - 32 : 720, 720)
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        radius: 8
        color: "#F0202020"
    }

    contentItem: Column {
        spacing: 12
        Text {
            text: "Keys"
            color: "white"
            font.family: Theme.fontFamily
            font.pixelSize: 20
            font.bold: true
        }
        Grid {
            id: grid
            objectName: "keysGrid"
            columns: popup.availableWidth >= 560 ? 2 : 1
            columnSpacing: 24
            rowSpacing: 6
            Repeater {
                model: popup.controls ? popup.controls.keys : null
                Row {
                    objectName: "keyRow"
                    width: (popup.availableWidth - (grid.columns - 1) * grid.columnSpacing) / grid.columns
                    spacing: 12
                    Text {
                        width: 120
                        text: model.name
                        color: "#B8BAFF"
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        font.bold: true
                        horizontalAlignment: Text.AlignRight
                    }
                    Text {
                        width: parent.width - 132
                        text: model.text
                        color: "white"
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }
}
