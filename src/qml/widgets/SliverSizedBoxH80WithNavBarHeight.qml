import QtQuick

// The trailing spacer of a tab's list: 80 units plus the bottom inset, so the last row scrolls
// clear of the main page's floating bar.
Item {
    property real bottomInset: 0
    width: parent ? parent.width : 0
    height: 80 + bottomInset
}
