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
                required property string label
                required property string value
                required property bool link
                required property bool last
                objectName: "fact_" + label
                readonly property string valueText: value
                width: column.width
                height: labelText.height + (last ? 0 : 8)

                Text {
                    id: labelText
                    text: fact.label + ": "
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    lineHeight: 1.25
                }
                RippleTap {
                    objectName: "siteLink"
                    visible: fact.link
                    x: labelText.width
                    width: Math.min(implicitWidth, column.width - labelText.width)
                    height: labelText.height
                    onTapped: Launchers.openChromeSafariBrowser(fact.value)
                    Text {
                        width: parent.width
                        text: fact.value
                        color: Theme.primary
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        lineHeight: 1.25
                        elide: Text.ElideRight
                    }
                }
                TextEdit {
                    visible: !fact.link
                    x: labelText.width
                    width: column.width - labelText.width
                    text: fact.value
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
