import QtQuick
import Ketra

// The tile of one anime in every grid: the cover (a tap opens the player), the title with the
// score badge, and the airing or release line when the record has one. A record the card
// cannot be built from shows the build-failure view in this tile only. Its small texts use the
// platform's glyph rendering: crisper at these sizes and much cheaper to draw in long grids.
Item {
    id: card

    property QtObject record: null
    readonly property alias state: cardState

    VideoCardState {
        id: cardState
        record: card.record
    }

    Loader {
        anchors.fill: parent
        sourceComponent: cardState.buildError === "" ? content : failure
    }

    Component {
        id: failure
        BuildFailureView {
            error: cardState.buildError
            stack: cardState.buildStack
        }
    }

    Component {
        id: content

        Column {
            ScalableRippleTap {
                objectName: "cover"
                width: parent.width
                height: Math.max(0, card.height - titleLine.height - lines.height)
                onTapped: Router.push("ketra://anime/player", cardState.routeArgument.record, cardState.routeArgument.pos)

                // Decoded at the size it is shown, so nearest sampling is exact and much
                // cheaper than filtering when a long grid scrolls.
                Image {
                    anchors.fill: parent
                    source: cardState.cover
                    sourceSize: Qt.size(Math.ceil(width * Screen.devicePixelRatio), Math.ceil(height * Screen.devicePixelRatio))
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    cache: true
                    smooth: false
                }
            }

            Item {
                id: titleLine
                width: parent.width
                height: titleText.implicitHeight + 8

                Text {
                    id: titleText
                    objectName: "cardTitle"
                    y: 4
                    width: parent.width - (badge.visible ? badge.width + 4 : 0)
                    text: cardState.title
                    color: Theme.text
                    font.family: Theme.fontFamily
                    renderType: Text.NativeRendering
                    font.pixelSize: 14
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }

                Rectangle {
                    id: badge
                    objectName: "scoreBadge"
                    visible: cardState.scoreText !== ""
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: titleText.verticalCenter
                    width: 30
                    height: 18
                    radius: 20
                    color: "#E91E63"
                    Text {
                        anchors.centerIn: parent
                        text: cardState.scoreText
                        color: "white"
                        font.family: Theme.fontFamily
                        renderType: Text.NativeRendering
                        font.pixelSize: 10
                    }
                }
            }

            Column {
                id: lines
                width: parent.width

                Text {
                    objectName: "airingLine"
                    visible: cardState.airingText !== ""
                    text: cardState.airingText
                    color: Theme.secondaryText
                    font.family: Theme.fontFamily
                    renderType: Text.NativeRendering
                    font.pixelSize: 12
                }
                Item {
                    visible: cardState.releasedText !== ""
                    width: parent.width
                    height: releasedLeft.implicitHeight
                    Text {
                        id: releasedLeft
                        objectName: "releasedLine"
                        text: cardState.releasedText
                        color: Theme.secondaryText
                        font.family: Theme.fontFamily
                        renderType: Text.NativeRendering
                        font.pixelSize: 12
                    }
                    Text {
                        anchors.right: parent.right
                        text: cardState.releasedEpisode
                        color: Theme.secondaryText
                        font.family: Theme.fontFamily
                        renderType: Text.NativeRendering
                        font.pixelSize: 12
                    }
                }
            }
        }
    }
}
