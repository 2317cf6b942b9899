import QtQuick
import Qt5Compat.GraphicalEffects
import Ketra

// One page of the airing carousel: the banner cropped to the page with corners of 4, the native
// title in white at the bottom right with a shadow in the entry's colour (or the theme's
// primary colour); a tap opens the player. An entry that cannot be built shows the
// build-failure view in this page only.
Item {
    id: page

    property QtObject entry: null
    readonly property alias state: pageState

    CarouselPageState {
        id: pageState
        record: page.entry
    }

    Loader {
        anchors.fill: parent
        sourceComponent: pageState.buildError === "" ? content : failure
    }

    Component {
        id: failure
        BuildFailureView {
            objectName: "carouselFailure"
            error: pageState.buildError
            stack: pageState.buildStack
        }
    }

    Component {
        id: content

        ScalableRippleTap {
            objectName: "carouselTap"
            color: Theme.background
            cornerRadius: 4
            onTapped: Router.push("ketra://anime/player", pageState.record)

            Item {
                anchors.fill: parent
                layer.enabled: true
                layer.effect: OpacityMask {
                    maskSource: Rectangle {
                        width: page.width
                        height: page.height
                        radius: 4
                    }
                }

                Image {
                    anchors.fill: parent
                    source: pageState.banner
                    sourceSize: Qt.size(Math.ceil(width * Screen.devicePixelRatio), Math.ceil(height * Screen.devicePixelRatio))
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    smooth: true
                }

                DropShadow {
                    anchors.fill: title
                    source: title
                    horizontalOffset: 3
                    verticalOffset: 3
                    radius: 15
                    samples: 31
                    color: pageState.shadowColor.valid ? pageState.shadowColor : Theme.primary
                }

                Text {
                    id: title
                    objectName: "carouselTitle"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.leftMargin: 50
                    anchors.rightMargin: 10
                    anchors.bottomMargin: 5
                    text: pageState.nativeTitle
                    color: "white"
                    font.family: Theme.fontFamily
                    font.pixelSize: 20
                    font.weight: Font.Black
                    horizontalAlignment: Text.AlignRight
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
        }
    }
}
