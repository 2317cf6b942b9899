import QtQuick

// The app bar of a screen without one: no room beyond the window's top inset, only its colour.
Rectangle {
    property real topInset: 0
    implicitHeight: topInset
    height: topInset
}
