import QtQuick
import QtQuick.Controls
import Ketra

// A dialog in the app's theme: the style's own colours stay light in the dark theme.
Dialog {
    id: dialog
    modal: true
    leftPadding: 24
    rightPadding: 24
    background: Rectangle { color: Theme.background; radius: 4 }

    header: Text {
        text: dialog.title
        padding: 24
        bottomPadding: 0
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: 20
        font.weight: Font.Medium
        wrapMode: Text.Wrap
    }

    footer: DialogButtonBox {
        background: null
        delegate: Button {
            flat: true
            font.family: Theme.fontFamily
            // A flat button of this style draws its text in windowText.
            palette.buttonText: Theme.primary
            palette.windowText: Theme.primary
        }
    }
}
