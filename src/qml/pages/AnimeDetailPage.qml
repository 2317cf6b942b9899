import QtQuick

PlaceholderPage {
    property var record
    title: record ? "Detail" : ""
}
