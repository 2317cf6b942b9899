import QtQuick
import Ketra

// The picture of a player: the OpenGL item where the scene graph runs on OpenGL, the software
// item otherwise (a window without OpenGL).
Item {
    id: surface
    property MpvPlayer player: null

    Loader {
        anchors.fill: parent
        active: surface.GraphicsInfo.api !== GraphicsInfo.Unknown
        sourceComponent: surface.GraphicsInfo.api === GraphicsInfo.Software ? softwareItem : glItem
    }

    Component {
        id: glItem
        MpvGlItem { player: surface.player }
    }

    Component {
        id: softwareItem
        MpvSoftwareItem { player: surface.player }
    }
}
