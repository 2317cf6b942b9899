import QtQuick
import Ketra

// A description in HTML: its pictures are left out (showing it fetches nothing), and its links
// open only as web addresses, in the browser.
Text {
    id: description
    property string html: ""

    text: Records.withoutImages(html)
    textFormat: Text.StyledText
    wrapMode: Text.Wrap
    color: Theme.text
    linkColor: Theme.primary
    font.family: Theme.fontFamily
    onLinkActivated: function(link) { Launchers.openChromeSafariBrowser(link) }
}
