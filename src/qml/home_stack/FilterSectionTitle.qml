import QtQuick
import Ketra

// A section title of the filter panel (`_buildSection`): size 18, bold, alone on its row, with
// 16 units above and 8 below unless other spacing is given.
Item {
    id: section
    property string title: ""
    property real spaceAbove: 16
    property real spaceBelow: 8

    width: parent ? parent.width : implicitWidth
    implicitWidth: label.implicitWidth
    implicitHeight: spaceAbove + label.implicitHeight + spaceBelow

    Text {
        id: label
        y: section.spaceAbove
        text: section.title
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: 18
        font.bold: true
        lineHeight: 1.25
    }
}
