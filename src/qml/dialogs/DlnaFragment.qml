import QtQuick
import QtQuick.Controls
import Ketra

// The casting dialog's place until casting lands: a bottom sheet that only a button closes.
BottomSheet {
    id: sheet
    property string videoUrl: ""
    property string title: ""

    dragToClose: false
    closePolicy: Popup.NoAutoClose

    Item {
        width: parent.width
        height: 160
        Column {
            anchors.centerIn: parent
            spacing: 12
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Cast " + sheet.title
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: 18
            }
            SmallCircleButton {
                anchors.horizontalCenter: parent.horizontalCenter
                icon: "close"
                onTapped: sheet.close()
            }
        }
    }
}
