import QtQuick

PlaceholderPage {
    title: "Search"
}
