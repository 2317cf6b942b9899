import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Ketra

// The Me page, shown in a bottom sheet: the theme choice, the community links, two placeholders
// and the update check with the installed version. Its back button emits `closeRequested`.
Column {
    id: page
    objectName: "mePage"

    readonly property alias pageState: meState

    signal closeRequested()

    topPadding: 15
    bottomPadding: 100

    MePageState { id: meState }

    Item {
        width: page.width
        height: back.height
        CircleBackButton {
            id: back
            objectName: "meBack"
            x: 10
            popsRoute: false
            onTapped: page.closeRequested()
        }
    }

    Item { width: 1; height: 16 }

    Column {
        width: page.width
        spacing: 8

        MeRow {
            objectName: "themeRow"
            title: "Theme"
            trailing: Row {
                spacing: 8
                Repeater {
                    model: [{ icon: "sparkles", name: "themeSystem" }, { icon: "sun", name: "themeLight" }, { icon: "moon", name: "themeDark" }]
                    delegate: RippleTap {
                        id: themeButton
                        required property var modelData
                        required property int index
                        readonly property bool chosen: meState.selectedButton === index
                        objectName: modelData.name
                        circular: true
                        padding: 6
                        width: 32
                        height: 32
                        color: chosen ? Theme.primary : "transparent"
                        onTapped: meState.chooseButton(index)

                        IconImage {
                            width: 20
                            height: 20
                            sourceSize: Qt.size(40, 40)
                            source: "../assets/" + modelData.icon + ".svg"
                            color: themeButton.chosen ? Theme.onPrimary : Theme.icon
                        }
                    }
                }
            }
        }

        AnilistRow {}

        MalRow {}

        MeRow {
            objectName: "githubRow"
            title: "GitHub"
            icon: "../assets/gesture.svg"
            iconColor: Theme.icon
            onTapped: Launchers.openSetting("githubUrl")
        }

        MeRow {
            objectName: "discordRow"
            title: "Discord"
            icon: "../assets/discord.svg"
            iconColor: "#6A7EC2"
            onTapped: Launchers.openSetting("discordUrl")
        }

        MeRow {
            objectName: "qqRow"
            title: "QQ Group"
            icon: "../assets/qq.svg"
            iconWidth: 25
            onTapped: Launchers.launchQQ()
        }

        MeRow {
            objectName: "autoSkipRow"
            title: "Skip without asking"
            icon: "../assets/skip_next.svg"
            iconColor: Theme.icon
            trailing: ComboBox {
                objectName: "autoSkipChoice"
                implicitWidth: 200
                model: SkipPreference.labels
                currentIndex: SkipPreference.choice
                onActivated: function(index) { SkipPreference.choice = index }
            }
        }

        MeRow {
            objectName: "downloadRow"
            title: "Download (WIP)"
            icon: "../assets/download.svg"
            iconColor: "#4CAF50"
        }

        MeRow {
            objectName: "nsfwRow"
            title: "NSFW (WIP)"
            icon: "../assets/shortcut.svg"
            iconColor: "#6A7EC2"
            trailing: Switch {
                objectName: "nsfwSwitch"
                scale: 0.8
                checked: false
                // A placeholder: it stays off.
                onToggled: checked = false
            }
        }

        MeRow {
            objectName: "updateRow"
            title: "Check For Updates"
            icon: "../assets/系统更新.svg"
            iconWidth: 25
            onTapped: UpdateCheck.checkAppUpdate()
            trailing: Text {
                objectName: "versionText"
                text: "v" + meState.versionText
                color: Theme.secondaryText
                font.family: Theme.fontFamily
                font.pixelSize: 12
            }
        }
    }
}
