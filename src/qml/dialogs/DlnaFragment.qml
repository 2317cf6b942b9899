import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ketra

// The casting dialog: a bottom sheet that lists the DLNA devices on the network while it is
// open; a tap on a device casts `videoUrl` (or, when the device does not take its type, one of
// `candidates`) to it and hands the cast to `remote`. Closes by its back button or Esc only.
BottomSheet {
    id: sheet
    objectName: "dlnaFragment"

    property string videoUrl
    property string videoType
    property var candidates: []
    property CastRemoteState remote: null
    property string title
    /// Where the local player stands, in seconds: the cast starts there.
    property real startPosition: 0
    readonly property alias fragmentState: castState

    closePolicy: Popup.CloseOnEscape
    dragToClose: false
    sheetColor: Theme.background

    onAboutToShow: castState.init()
    onClosed: castState.close()

    DlnaFragmentState {
        id: castState
        videoUrl: sheet.videoUrl
        videoType: sheet.videoType
        candidates: sheet.candidates
        remote: sheet.remote
        title: sheet.title
        startPosition: sheet.startPosition
        // The remote bar below shows the cast from here on, its notice included.
        onDeviceChosen: sheet.close()
    }

    Item { width: 1; height: 10 }

    RowLayout {
        width: parent.width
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
            Layout.rightMargin: 12
            text: "DLNA"
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 16
            font.weight: Font.Medium
        }
        Item { Layout.fillWidth: true }
        Spinner {
            objectName: "dlnaSearchRing"
            visible: castState.searching
            Layout.preferredWidth: 15
            Layout.preferredHeight: 15
            Layout.margins: 8
            Layout.rightMargin: 16
            color: Theme.primary
            strokeWidth: 2
        }
        SmallCircleButton {
            objectName: "dlnaRefreshButton"
            visible: !castState.searching
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
            Layout.rightMargin: 8
            icon: "cast/refresh"
            iconSize: 20
            color: "transparent"
            onTapped: castState.startSearchDevice()
        }
    }

    Item { width: 1; height: 8 }

    Column {
        x: 16
        width: parent.width - 32
        spacing: 4

        Repeater {
            model: castState.devices
            delegate: DlnaDeviceRow {
                width: parent.width
                title: model.title
                subtitle: model.subtitle
                selected: model.selected
                casting: castState.casting
                onTapped: castState.tapDevice(index)
            }
        }
    }

    Item { width: 1; height: 100 }
}
