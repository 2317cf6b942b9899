import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Ketra

// The season page's filter panel: sort, season, status and year selects, the genre chips, the
// NSFW switch, "Reset" and "Apply". Every change goes to the page state at once.
BottomSheet {
    id: panel
    property SeasonPageState pageState: null

    Item {
        width: parent.width
        implicitHeight: content.implicitHeight + 32

        Column {
            id: content
            x: 16
            y: 16
            width: parent.width - 32

            FilterSectionTitle { title: "Filters"; spaceAbove: 0; spaceBelow: 16 }

            Row {
                width: parent.width
                spacing: 16
                FilterSelect {
                    objectName: "sortSelect"
                    width: (parent.width - 16) / 2
                    label: "Sort By"
                    options: panel.pageState ? panel.pageState.sortOptions : []
                    value: panel.pageState ? panel.pageState.sort : ""
                    onChosen: function(option) { panel.pageState.sort = option }
                }
                FilterSelect {
                    objectName: "seasonSelect"
                    width: (parent.width - 16) / 2
                    label: "Season"
                    options: panel.pageState ? panel.pageState.seasonOptions : []
                    value: panel.pageState ? panel.pageState.season : ""
                    onChosen: function(option) { panel.pageState.season = option }
                }
            }

            Item { width: 1; height: 16 }

            Row {
                width: parent.width
                spacing: 16
                FilterSelect {
                    objectName: "statusSelect"
                    width: (parent.width - 16) / 2
                    label: "Statu"
                    options: panel.pageState ? panel.pageState.statusOptions : []
                    value: panel.pageState ? panel.pageState.status : ""
                    onChosen: function(option) { panel.pageState.status = option }
                }
                FilterSelect {
                    objectName: "yearSelect"
                    width: (parent.width - 16) / 2
                    label: "Year"
                    options: panel.pageState ? panel.pageState.years : []
                    value: panel.pageState ? panel.pageState.year : ""
                    onChosen: function(option) { panel.pageState.year = option }
                }
            }

            FilterSectionTitle { title: "Genres" }

            Flow {
                width: parent.width
                spacing: 4
                Repeater {
                    model: panel.pageState ? panel.pageState.genreOptions : []
                    ScalableRippleTap {
                        id: chip
                        required property string modelData
                        readonly property bool selected: panel.pageState !== null && panel.pageState.genres.indexOf(modelData) >= 0
                        objectName: "genre:" + modelData
                        width: chipBox.width
                        height: chipBox.height
                        onTapped: panel.pageState.toggleGenre(modelData)
                        Rectangle {
                            id: chipBox
                            width: chipText.implicitWidth + 10
                            height: chipText.implicitHeight + 6
                            color: chip.selected ? Theme.secondary : Theme.primary
                            Text {
                                id: chipText
                                x: 5
                                y: 3
                                text: chip.modelData
                                color: chip.selected ? Theme.onSecondary : Theme.onPrimary
                                font.family: Theme.fontFamily
                                font.pixelSize: 13
                                lineHeight: 1.25
                            }
                        }
                    }
                }
            }

            Item { width: 1; height: 16 }

            Row {
                spacing: 4
                RippleTap {
                    id: adultBox
                    objectName: "nsfwCheck"
                    circular: true
                    width: 20
                    height: 20
                    readonly property bool checked: panel.pageState !== null && panel.pageState.isAdult
                    color: checked ? Theme.primary : "transparent"
                    border.width: checked ? 0 : 2
                    border.color: Theme.secondaryText
                    onTapped: panel.pageState.isAdult = !panel.pageState.isAdult
                    IconImage {
                        visible: adultBox.checked
                        width: 14
                        height: 14
                        x: 3
                        y: 3
                        sourceSize: Qt.size(28, 28)
                        source: "../assets/check.svg"
                        color: Theme.onPrimary
                    }
                }
                Text {
                    objectName: "nsfwText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "NSFW"
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: panel.pageState.isAdult = !panel.pageState.isAdult
                    }
                }
            }

            Item { width: 1; height: 24 }

            Row {
                width: parent.width
                spacing: 16
                Button {
                    objectName: "resetButton"
                    width: (parent.width - 16) / 2
                    height: 40
                    text: "Reset"
                    onClicked: panel.pageState.reset()
                    contentItem: Text {
                        text: "Reset"
                        color: Theme.secondaryText
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle { radius: 4; color: Theme.background }
                }
                Button {
                    objectName: "applyButton"
                    width: (parent.width - 16) / 2
                    height: 40
                    text: "Apply"
                    onClicked: {
                        panel.pageState.apply()
                        panel.close()
                    }
                    contentItem: Text {
                        text: "Apply"
                        color: Theme.onPrimary
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        font.weight: Font.Medium
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle { radius: 4; color: parent.down ? Qt.darker(Theme.primary, 1.15) : Theme.primary }
                }
            }
        }
    }
}
