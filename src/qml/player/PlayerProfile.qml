import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Ketra

// The tab page: title with the way to the detail page, the labels, the selectors and the genres.
Flickable {
    id: profile
    property PlayerPageState controller: null
    signal titleTapped()
    signal chevronTapped()
    signal segmentTapped(int selector)

    contentWidth: width
    contentHeight: column.implicitHeight + 10 + 20
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    readonly property var tones: ({ "primary": Theme.primary, "blue": "#2196F3", "pink": "#E91E63", "red": "#F44336" })

    Column {
        id: column
        x: 10
        y: 10
        width: profile.width - 20

        Row {
            width: parent.width
            RippleTap {
                objectName: "profileTitle"
                width: parent.width - chevron.width - 8
                height: titleText.implicitHeight
                Text {
                    id: titleText
                    width: parent.width
                    text: profile.controller ? profile.controller.profile.title : ""
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 22
                    wrapMode: Text.Wrap
                }
                onTapped: profile.titleTapped()
            }
            SmallCircleButton {
                id: chevron
                objectName: "detailChevron"
                anchors.verticalCenter: parent.verticalCenter
                icon: "chevron_down"
                iconSize: 20
                padding: 4
                color: "transparent"
                onTapped: profile.chevronTapped()
            }
        }

        Item { width: 1; height: 10 }

        Flow {
            width: parent.width
            spacing: 8
            Repeater {
                model: profile.controller ? profile.controller.profile.labels : null
                Text {
                    objectName: "label"
                    text: model.text
                    color: profile.tones[model.name]
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                }
            }
        }

        Item { width: 1; height: 15 }

        Column {
            width: parent.width
            spacing: 8
            Repeater {
                model: profile.controller ? profile.controller.selectors.segments : null
                SelectorRow {
                    objectName: "segment_" + model.name
                    x: 8
                    width: column.width - 16
                    title: model.text
                    trailing: model.detail
                    busy: model.busy
                    failed: model.failed
                    onTapped: profile.segmentTapped(model.selector)
                }
            }
        }

        Item { width: 1; height: 16 }

        Flow {
            width: parent.width
            spacing: 4
            Repeater {
                model: profile.controller ? profile.controller.profile.genres : null
                Rectangle {
                    width: chip.implicitWidth + 10
                    height: chip.implicitHeight + 6
                    color: Theme.primary
                    Text {
                        id: chip
                        anchors.centerIn: parent
                        text: model.text
                        color: Theme.onPrimary
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        lineHeight: 1.25
                    }
                }
            }
        }
    }
}
