import QtQuick
import QtQuick.Controls
import Ketra

// Everything the catalogue knows about one anime. A record the page cannot be built from shows
// the build-failure view in the page's place.
Page {
    id: page
    objectName: "animeDetailPage"

    property QtObject record: null
    readonly property alias detailState: detailState

    background: Rectangle { color: Theme.pageBackground }

    AnimeDetailPageState {
        id: detailState
        record: page.record
    }

    Loader {
        objectName: "detailBody"
        anchors.fill: parent
        sourceComponent: detailState.buildError === "" ? content : failure
    }

    Component {
        id: failure
        BuildFailureView {
            error: detailState.buildError
            stack: detailState.buildStack
        }
    }

    Component {
        id: content
        DetailContent {
            pageState: detailState
        }
    }
}
