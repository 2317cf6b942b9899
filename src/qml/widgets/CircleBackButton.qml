import QtQuick
import Ketra

// The round back button, 36 across: an arrow to the left at 20; a tap closes the current page,
// or, with `popsRoute` false, only emits `tapped` (a sheet closes itself).
SmallCircleButton {
    property bool popsRoute: true

    icon: "arrow_back"
    iconSize: 20
    onTapped: if (popsRoute) Router.pop()
}
