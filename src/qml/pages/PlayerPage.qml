import QtQuick

PlaceholderPage {
    property var record
    property int pos: 0
    title: "Player"
}
