import QtQuick
import Ketra

// The pinned header of the airing tab: "Anilist" above "Airing Schedule" (24 open, 20
// collapsed), and at the right the tune button, which emits `tuneTapped`.
StackSliverPinnedHeader {
    id: header

    readonly property color buttonColor: mix(Theme.background, Theme.pageBackground, t)

    signal tuneTapped()

    minHeight: topInset + 78

    Column {
        y: 52 * (1 - header.t) + 16 + header.topInset

        Text {
            objectName: "headerOverline"
            text: "Anilist"
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 14
            lineHeight: 1.25
        }
        Text {
            objectName: "headerTitle"
            text: "Airing Schedule"
            color: Theme.text
            font.family: Theme.fontFamily
            font.bold: true
            font.pixelSize: 24 - 4 * header.t
            lineHeight: 1.25
        }
    }

    SmallCircleButton {
        objectName: "tuneButton"
        anchors.right: parent.right
        y: header.topInset + 12
        icon: "tune"
        color: header.buttonColor
        onTapped: header.tuneTapped()
    }
}
