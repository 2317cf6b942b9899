import QtQuick
import QtQuick.Controls
import Ketra

// A page whose route argument could not be used.
Page {
    objectName: "buildFailurePage"
    property string error: ""
    property string stack: ""
    background: Rectangle { color: Theme.pageBackground }
    BuildFailureView {
        anchors.fill: parent
        error: parent.error
        stack: parent.stack
    }
}
