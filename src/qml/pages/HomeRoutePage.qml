import QtQuick

PlaceholderPage {
    title: "LATEST RELEASES"
}
