import QtQuick
import Ketra

// The facts: one "label: value" row each; the AniList address is a link in the primary colour,
// the other values are selectable text on one line.
Rectangle {
    id: facts
    objectName: "detailFacts"
    property AnimeDetailPageState pageState

    color: Theme.background
    height: column.height + 40

    Column {
        id: column
        x: 20
        y: 20
        width: facts.width - 40

        Repeater {
            model: facts.pageState.facts
            delegate: Item {
                id: fact
                required property var modelData
                objectName: "fact_" + modelData.label
                readonly property string valueText: modelData.value
                width: column.width
                height: label.height + (modelData.last ? 0 : 8)

                Text {
                    id: label
                    text: fact.modelData.label + ": "
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    lineHeight: 1.25
                }
                RippleTap {
                    objectName: "siteLink"
                    visible: fact.modelData.link
                    x: label.width
                    width: Math.min(implicitWidth, column.width - label.width)
                    height: label.height
                    onTapped: Launchers.openChromeSafariBrowser(fact.modelData.value)
                    Text {
                        width: parent.width
                        text: fact.modelData.value
                        color: Theme.primary
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        lineHeight: 1.25
                        elide: Text.ElideRight
                    }
                }
                TextEdit {
                    visible: !fact.modelData.link
                    x: label.width
                    width: column.width - label.width
                    text: fact.modelData.value
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.NoWrap
                    clip: true
                    color: Theme.text
                    selectionColor: Theme.secondary
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                }
            }
        }
    }
}
