import QtQuick
import QtQuick.Controls
import Ketra

// A page that could not be built from its route argument or its component.
Page {
    id: page
    objectName: "buildFailurePage"
    property string error: ""
    property string stack: ""
    background: Rectangle { color: Theme.pageBackground }
    BuildFailureView {
        anchors.fill: parent
        error: page.error
        stack: page.stack
    }
}
