import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Ketra

// The first page: the four tabs, kept alive one above the other, and the floating bar that
// switches them. A tap on the selected tab asks it to scroll to its top; a back request closes
// the application only when given twice within 800 ms. The first frame shows the selected tab
// alone: the hidden tabs and the bar's blur are built right after it.
Page {
    id: page
    objectName: "myHomePage"
    readonly property alias pageState: mainState
    readonly property alias tabs: tabs
    // Every tab is built: the first frame has passed.
    readonly property alias tabsBuilt: firstFrame.passed
    property real safeAreaBottom: 0

    // The navigator's back request while this is its only page.
    function handleBack() {
        const season = seasonTab.item
        const airing = airingTab.item
        if (season && season.filterPanel.opened) {
            season.filterPanel.close()
            return
        }
        if (airing && airing.meSheet.opened) {
            airing.meSheet.close()
            return
        }
        if (mainState.doubleBackExit())
            Qt.quit()
    }

    background: Rectangle { color: Theme.pageBackground }

    MyHomePageState { id: mainState }

    AfterFirstFrame {
        id: firstFrame
        window: page.Window.window
    }

    StackLayout {
        id: tabs
        anchors.fill: parent
        currentIndex: mainState.selectedIndex

        Loader {
            active: firstFrame.passed || tabs.currentIndex === 0
            sourceComponent: Component { HomePage {} }
        }
        Loader {
            id: seasonTab
            active: firstFrame.passed || tabs.currentIndex === 1
            sourceComponent: Component { SeasonPage {} }
        }
        Loader {
            id: airingTab
            active: firstFrame.passed || tabs.currentIndex === 2
            sourceComponent: Component { AiringSchedulePage {} }
        }
        Loader {
            active: firstFrame.passed || tabs.currentIndex === 3
            sourceComponent: Component { LibraryPage {} }
        }
    }

    // AniList asked to wait: the line says how long until the catalogue tries again.
    Rectangle {
        objectName: "catalogueBusy"
        visible: CatalogueBusy.text !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: bar.top
        anchors.bottomMargin: 8
        width: busyText.implicitWidth + 24
        height: 28
        radius: 14
        color: Theme.background
        Text {
            id: busyText
            anchors.centerIn: parent
            text: CatalogueBusy.text
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 13
        }
    }

    Shortcut {
        sequences: [StandardKey.Find]
        enabled: page.StackView.status === StackView.Active || page.StackView.index < 0
        onActivated: Router.push("ketra://search")
    }

    Item {
        id: bar
        objectName: "bottomBar"
        width: Math.min(360, page.width - 48)
        height: 56
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8 + page.safeAreaBottom

        // The pages are transparent over the window's colour: the blurred copy needs it below.
        Rectangle {
            anchors.fill: parent
            radius: 16
            color: Theme.pageBackground
        }

        Loader {
            anchors.fill: parent
            active: firstFrame.passed
            sourceComponent: Component {
                Item {
                    ShaderEffectSource {
                        id: behindBar
                        sourceItem: tabs
                        sourceRect: Qt.rect(bar.x, bar.y, bar.width, bar.height)
                        width: bar.width
                        height: bar.height
                        visible: false
                    }

                    Rectangle {
                        id: barShape
                        anchors.fill: parent
                        radius: 16
                        visible: false
                    }

                    Item {
                        anchors.fill: parent
                        layer.enabled: true
                        layer.effect: OpacityMask { maskSource: barShape }
                        GaussianBlur {
                            anchors.fill: parent
                            source: behindBar
                            deviation: 10
                            radius: 20
                            samples: 41
                        }
                    }
                }
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: 16
            color: Qt.rgba(Theme.background.r, Theme.background.g, Theme.background.b, 0.9)
        }

        Row {
            anchors.fill: parent
            Repeater {
                model: 4
                Item {
                    required property int index
                    width: bar.width / 4
                    height: bar.height

                    RippleTap {
                        objectName: "barItem" + index
                        anchors.centerIn: parent
                        padding: 12
                        cornerRadius: 12
                        onTapped: mainState.onPageChange(index)

                        Item {
                            implicitWidth: index === 1 ? 30 : 26
                            implicitHeight: index === 1 ? 30 : 26
                            readonly property bool selected: mainState.selectedIndex === index

                            IconImage {
                                anchors.fill: parent
                                visible: index !== 1
                                sourceSize: Qt.size(52, 52)
                                source: ["../assets/list.svg", "", "../assets/timeline.svg", "../assets/library.svg"][index]
                                color: parent.selected ? Theme.primary : Theme.icon
                            }
                            Image {
                                objectName: index === 1 ? "sunnyIcon" : ""
                                anchors.fill: parent
                                visible: index === 1
                                sourceSize: Qt.size(60, 60)
                                source: "../assets/Sunny.svg"
                                scale: parent.selected ? 1.2 : 1.0
                                Behavior on scale { NumberAnimation { duration: 200 } }
                            }
                        }
                    }
                }
            }
        }
    }
}
