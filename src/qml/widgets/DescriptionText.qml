import QtQuick
import Ketra

// A description in HTML: its pictures are left out (showing it fetches nothing), as are style and
// script elements with their contents, and its links
// open only as web addresses, in the browser.
Text {
    id: description
    property string html: ""

    text: Records.shownDescription(html)
    textFormat: Text.StyledText
    wrapMode: Text.Wrap
    color: Theme.text
    linkColor: Theme.primary
    font.family: Theme.fontFamily
    onLinkActivated: function(link) { Launchers.openChromeSafariBrowser(link) }
}
