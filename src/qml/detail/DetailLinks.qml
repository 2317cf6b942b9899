import QtQuick
import Ketra

// The external and streaming links, "site: url" a row; a tap on the address opens it.
// Absent when the record has no links.
Rectangle {
    id: links
    objectName: "detailLinks"
    property AnimeDetailPageState pageState

    visible: pageState.hasLinks
    color: Theme.background
    height: visible ? column.height + 40 : 0

    Column {
        id: column
        x: 20
        y: 20
        width: links.width - 40

        Text {
            text: "External & Streaming links"
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 18
            font.bold: true
        }
        Item { width: 1; height: 12 }
        Repeater {
            model: links.pageState.links
            delegate: Item {
                id: link
                required property string site
                required property string url
                required property bool last
                width: column.width
                height: siteText.height + (last ? 0 : 8)

                Text {
                    id: siteText
                    text: link.site + ": "
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                }
                RippleTap {
                    x: siteText.width
                    width: Math.min(implicitWidth, column.width - siteText.width)
                    height: siteText.height
                    onTapped: Launchers.openChromeSafariBrowser(link.url)
                    Text {
                        width: parent.width
                        text: link.url
                        color: Theme.primary
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
            }
        }
    }
}
