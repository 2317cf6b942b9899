import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Ketra

// The search page: a collapsing header with the back button, the title and the search field;
// below it "Nothing Founded" or the results grid. A search runs on submit (Enter), never while
// typing.
Page {
    id: page
    objectName: "searchPage"
    readonly property alias pageState: searchState
    readonly property alias field: field

    background: Rectangle { color: Theme.pageBackground }

    SearchPageState { id: searchState }

    EmptyAppBar {
        id: appBar
        width: parent.width
        color: Theme.background
    }

    CardGrid {
        id: grid
        objectName: "searchGrid"
        anchors.fill: parent
        anchors.topMargin: appBar.height
        model: searchState.hasResults ? searchState.model : null
        headerHeight: header.maxHeight
        footerHeight: 8
    }

    ErrorView {
        objectName: "searchErrorView"
        visible: searchState.failure !== "" && !searchState.loading
        anchors.horizontalCenter: parent.horizontalCenter
        y: appBar.height + header.height + 18
        width: parent.width
        message: searchState.failure
        onRetry: searchState.retry()
    }

    Text {
        objectName: "nothingFound"
        visible: searchState.nothingFound
        anchors.horizontalCenter: parent.horizontalCenter
        y: appBar.height + header.height + 18
        text: "Nothing Founded"
        color: Theme.primary
        font.family: Theme.fontFamily
        font.pixelSize: 16
    }

    StackSliverPinnedHeader {
        id: header
        y: appBar.height
        width: parent.width
        flickable: grid
        maxHeight: 200
        minHeight: 128

        CircleBackButton {
            objectName: "backButton"
            y: 12
            color: header.mix(Theme.background, Theme.pageBackground, header.t)
        }

        Text {
            objectName: "searchTitle"
            x: 56 * header.t
            y: 78 * (1 - header.t) + 18
            text: "Search"
            color: Theme.text
            font.family: Theme.fontFamily
            font.bold: true
            font.pixelSize: 24 - 4 * header.t
            lineHeight: 1.25
        }

        TextField {
            id: field
            objectName: "searchField"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 16
            height: 48
            focus: true
            leftPadding: 48
            rightPadding: 40
            topPadding: 0
            bottomPadding: 0
            verticalAlignment: TextInput.AlignVCenter
            placeholderText: "Search ···"
            placeholderTextColor: Theme.secondaryText
            color: Theme.text
            selectionColor: Theme.accent
            selectedTextColor: Theme.onSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 14
            inputMethodHints: Qt.ImhNoPredictiveText
            Component.onCompleted: forceActiveFocus()
            onAccepted: searchState.submit(text)

            background: Rectangle {
                color: Theme.dark ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(0, 0, 0, 0.04)
            }

            IconImage {
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                height: 20
                sourceSize: Qt.size(40, 40)
                source: "../assets/search.svg"
                color: Theme.primary
            }

            Spinner {
                objectName: "searchSpinner"
                visible: searchState.loading
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                color: Theme.primary
                strokeWidth: 2
            }
        }
    }
}
