import QtQuick
import QtQuick.Controls.impl
import Ketra

// A round white icon button of the player's controls.
RippleTap {
    id: button
    property string icon: ""
    circular: true
    padding: 6
    width: 36
    height: 36

    IconImage {
        width: 24
        height: 24
        sourceSize: Qt.size(48, 48)
        source: button.icon ? "../assets/" + button.icon + ".svg" : ""
        color: "white"
    }
}
