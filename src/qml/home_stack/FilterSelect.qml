import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Ketra

// One select of the filter panel (`buildSelect`): a 40-high box with corners of 10 on the
// theme's background colour; shows `label` as its hint while `value` is empty.
ComboBox {
    id: select

    property string label: ""
    property string value: ""
    property var options: []
    signal chosen(string option)

    model: options
    currentIndex: options.indexOf(value)
    displayText: currentIndex < 0 ? label : value
    implicitHeight: 40
    leftPadding: 15
    rightPadding: 10
    font.family: Theme.fontFamily
    onActivated: function(index) { select.chosen(select.options[index]) }

    background: Rectangle {
        radius: 10
        color: Theme.background
    }

    contentItem: Text {
        text: select.displayText
        color: select.currentIndex < 0 ? Theme.secondaryText : Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: select.currentIndex < 0 ? 14 : 13
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    indicator: IconImage {
        x: select.width - width - select.rightPadding
        y: (select.height - height) / 2
        width: 24
        height: 24
        source: "../assets/arrow_drop_down.svg"
        color: Theme.icon
    }

    delegate: ItemDelegate {
        required property string modelData
        required property int index
        width: select.popup.width
        highlighted: select.highlightedIndex === index
        contentItem: Text {
            text: modelData
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 13
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            color: highlighted ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.12) : "transparent"
        }
    }

    popup: Popup {
        y: select.height + 2
        width: select.width
        implicitHeight: Math.min(contentItem.implicitHeight + 12, 320)
        padding: 6
        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: select.popup.visible ? select.delegateModel : null
            currentIndex: select.highlightedIndex
        }
        background: Rectangle {
            radius: 10
            color: Theme.background
            border.color: Theme.divider
        }
    }
}
