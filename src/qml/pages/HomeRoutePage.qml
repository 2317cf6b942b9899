import QtQuick
import QtQuick.Controls
import Ketra

// The route "ketra://home": the latest releases alone, without the main page.
Page {
    objectName: "homeRoutePage"
    background: Rectangle { color: Theme.pageBackground }

    HomePage { anchors.fill: parent }
}
