import QtQuick
import Ketra

// A value with − and + buttons, kept within 0 and `maximum`.
Row {
    id: stepper
    property string label
    property real value
    property real maximum
    property real step: 1
    property string text
    signal changed(real value)

    spacing: 12
    Text {
        width: 80
        anchors.verticalCenter: parent.verticalCenter
        text: stepper.label
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: 14
    }
    Repeater {
        model: [-1, 1]
        delegate: RippleTap {
            id: stepButton
            required property int modelData
            required property int index
            objectName: stepper.objectName + (modelData < 0 ? "Minus" : "Plus")
            width: 32
            height: 32
            circular: true
            color: Theme.background
            onTapped: stepper.changed(Math.min(stepper.maximum, Math.max(0, stepper.value + modelData * stepper.step)))
            Text {
                anchors.centerIn: parent
                text: stepButton.modelData < 0 ? "−" : "+"
                color: Theme.primary
                font.pixelSize: 18
            }
        }
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: stepper.text
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: 14
    }
}
