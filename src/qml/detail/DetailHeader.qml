import QtQuick
import Qt5Compat.GraphicalEffects
import Ketra

// The detail page's header: the back button, then the title and the heart at the header
// progress's opacity, on a fill that grows with the scroll and blurs what lies behind it.
Item {
    id: header
    objectName: "detailHeader"
    property AnimeDetailPageState pageState
    property Item behind

    height: row.height + 24
    clip: true

    ShaderEffectSource {
        id: copy
        sourceItem: header.behind
        sourceRect: Qt.rect(0, 0, header.width, header.height)
        width: header.width
        height: header.height
        live: header.pageState.headerBlur
        visible: false
    }
    GaussianBlur {
        anchors.fill: parent
        source: copy
        deviation: 16
        radius: 32
        samples: 65
        visible: header.pageState.headerBlur
    }
    Rectangle {
        anchors.fill: parent
        color: header.pageState.headerFill
    }

    Row {
        id: row
        x: 16
        y: 12
        width: header.width - 32

        CircleBackButton {
            id: back
            color: header.pageState.buttonFill
        }
        Item { width: 16; height: 1 }
        Text {
            objectName: "headerTitle"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, row.width - back.width - 16 - 12 - heart.width)
            opacity: header.pageState.titleOpacity
            text: header.pageState.title
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 20
            font.bold: true
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Item { width: 12; height: 1 }
        SmallCircleButton {
            id: heart
            objectName: "heartButton"
            anchors.verticalCenter: parent.verticalCenter
            opacity: header.pageState.titleOpacity
            icon: "favorite_border"
            padding: 10
            color: header.pageState.buttonFill
        }
    }
}
