import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Ketra

// The detail page's body: the blurred cover behind everything, the masonry of sections that
// scrolls, and the header over the top that follows the scroll.
Item {
    id: body
    property AnimeDetailPageState pageState

    Item {
        id: stage
        anchors.fill: parent

        Image {
            id: backdrop
            anchors.fill: parent
            source: body.pageState.cover
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            visible: false
        }
        GaussianBlur {
            anchors.fill: parent
            source: backdrop
            deviation: 16
            radius: 32
            samples: 65
        }
        Rectangle {
            anchors.fill: parent
            color: Theme.pageBackground
            opacity: 0.08
        }

        Flickable {
            id: flick
            objectName: "detailFlickable"
            anchors.fill: parent
            contentWidth: width
            contentHeight: sections.implicitHeight + 96 + 48
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.DragOverBounds
            onContentYChanged: body.pageState.scrolled(contentY - originY)
            ScrollBar.vertical: ScrollBar {}

            WaterfallLayout {
                id: sections
                objectName: "detailSections"
                x: 16
                y: 96
                width: flick.width - 32
                height: implicitHeight

                DetailTop { pageState: body.pageState }
                DetailFacts { pageState: body.pageState }
                DetailIntro { pageState: body.pageState }
                DetailLinks { pageState: body.pageState }
                DetailCharacters { pageState: body.pageState }
            }
        }
    }

    DetailHeader {
        anchors.left: parent.left
        anchors.right: parent.right
        pageState: body.pageState
        behind: stage
    }
}
