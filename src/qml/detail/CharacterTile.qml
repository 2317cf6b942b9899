import QtQuick
import Ketra

// One character: picture, name and role at the left; the first voice actor's name, language
// and picture in the right half. Without a voice actor the character takes the whole width.
Item {
    id: tileItem
    objectName: "characterTile"
    // A row of the characters model: name, role, image, hasVoice, voiceName, voiceLanguage, voiceImage.
    property var tile: ({})
    readonly property bool hasVoice: tile.hasVoice === true

    Item {
        id: character
        objectName: "characterPart"
        width: tileItem.hasVoice ? tileItem.width / 2 : tileItem.width
        height: tileItem.height

        Image {
            id: picture
            width: height * 2 / 3
            height: parent.height
            source: tileItem.tile.image || ""
            sourceSize.height: 2 * height
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }
        Column {
            x: picture.width + 4
            width: Math.max(0, parent.width - x - 4)
            anchors.verticalCenter: parent.verticalCenter
            spacing: Math.max(0, (parent.height - name.height - role.height) / 3)

            Text {
                id: name
                objectName: "characterName"
                width: parent.width
                text: tileItem.tile.name || ""
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: 14
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Text {
                id: role
                text: tileItem.tile.role || ""
                color: Theme.secondaryText
                font.family: Theme.fontFamily
                font.pixelSize: 12
            }
        }
    }

    Item {
        objectName: "voicePart"
        visible: tileItem.hasVoice
        x: tileItem.width / 2
        width: tileItem.width / 2
        height: tileItem.height

        Image {
            id: voicePicture
            anchors.right: parent.right
            width: height * 2 / 3
            height: parent.height
            source: tileItem.tile.voiceImage || ""
            sourceSize.height: 2 * height
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }
        Column {
            x: 4
            width: Math.max(0, parent.width - voicePicture.width - 8)
            anchors.verticalCenter: parent.verticalCenter
            spacing: Math.max(0, (parent.height - voiceName.height - language.height) / 3)

            Text {
                id: voiceName
                objectName: "voiceName"
                width: parent.width
                horizontalAlignment: Text.AlignRight
                text: tileItem.tile.voiceName || ""
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: 14
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Text {
                id: language
                width: parent.width
                horizontalAlignment: Text.AlignRight
                text: tileItem.tile.voiceLanguage || ""
                color: Theme.secondaryText
                font.family: Theme.fontFamily
                font.pixelSize: 12
            }
        }
    }
}
