import QtQuick
import Ketra

// The round back button, 36 across: an arrow to the left at 20; a tap closes the current page.
SmallCircleButton {
    icon: "arrow_back"
    iconSize: 20
    onTapped: Router.pop()
}
