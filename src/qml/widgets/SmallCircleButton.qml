import QtQuick
import QtQuick.Controls.impl
import Ketra

// A round icon button 32 across: the icon `icon` ("search", "filter", "tune", ...) at 16 in
// an 8-unit inset, on `color` (the theme's background colour unless given).
RippleTap {
    id: button
    property string icon: ""
    property real iconSize: 16
    property color iconColor: Theme.icon

    circular: true
    color: Theme.background
    padding: 8
    width: iconSize + 2 * padding
    height: width

    IconImage {
        width: button.iconSize
        height: button.iconSize
        sourceSize: Qt.size(button.iconSize * 2, button.iconSize * 2)
        source: button.icon ? "../assets/" + button.icon + ".svg" : ""
        color: button.iconColor
    }
}
