import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ketra

// The casting dialog: a bottom sheet that lists the DLNA devices on the network while it is
// open; a tap on a device casts `videoUrl` to it. Closes by its back button or Esc only.
Popup {
    id: sheet
    objectName: "dlnaFragment"

    property string videoUrl
    property string title
    property real slide: 0
    readonly property alias fragmentState: castState

    parent: Overlay.overlay
    modal: true
    closePolicy: Popup.CloseOnEscape
    width: Math.min(parent ? parent.width : 640, 640)
    height: Math.min(implicitHeight, parent ? parent.height * 0.85 : implicitHeight)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 0
    topPadding: 10
    bottomPadding: 100

    onAboutToShow: castState.init()
    onClosed: castState.close()

    DlnaFragmentState {
        id: castState
        videoUrl: sheet.videoUrl
        title: sheet.title
    }

    enter: Transition {
        NumberAnimation { target: sheet; property: "slide"; from: sheet.height; to: 0; duration: 200; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { target: sheet; property: "slide"; from: 0; to: sheet.height; duration: 150; easing.type: Easing.InCubic }
    }

    background: Rectangle {
        color: Theme.background
        transform: Translate { y: sheet.slide }
    }

    contentItem: ColumnLayout {
        spacing: 8
        transform: Translate { y: sheet.slide }

        RowLayout {
            Layout.fillWidth: true
            Layout.rightMargin: 8
            spacing: 0

            SmallCircleButton {
                objectName: "dlnaBackButton"
                Layout.preferredWidth: 36
                Layout.preferredHeight: 36
                Layout.leftMargin: 10
                Layout.rightMargin: 10
                icon: "arrow_back"
                iconSize: 20
                onTapped: sheet.close()
            }
            Text {
                text: "DLNA"
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.weight: Font.Medium
            }
            Item { Layout.preferredWidth: 12 }
            Item { Layout.fillWidth: true }
            DlnaProgressRing {
                objectName: "dlnaSearchRing"
                visible: castState.searching
                Layout.margins: 8
            }
            SmallCircleButton {
                objectName: "dlnaRefreshButton"
                Layout.preferredWidth: 36
                Layout.preferredHeight: 36
                visible: !castState.searching
                icon: "cast/refresh"
                iconSize: 20
                color: "transparent"
                onTapped: castState.startSearchDevice()
            }
        }

        ListView {
            id: list
            objectName: "dlnaDeviceList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: contentHeight
            implicitHeight: contentHeight
            clip: true
            spacing: 4
            boundsBehavior: Flickable.StopAtBounds
            model: castState.devices
            delegate: DlnaDeviceRow {
                x: 16
                width: list.width - 32
                title: model.title
                subtitle: model.subtitle
                selected: model.selected
                casting: castState.casting
                onTapped: castState.tapDevice(index)
            }
        }
    }
}
