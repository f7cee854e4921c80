import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// One choice out of a list; it answers the chosen id, or none when cancelled.
RequestDialog {
    id: d
    objectName: "pickDialog"
    width: Math.min(420, parent.width - 48)
    ComboBox {
        id: choice
        objectName: "pickChoice"
        width: parent.width
        model: d.request.payload
        textRole: "label"
        valueRole: "id"
        currentIndex: 0
        Accessible.name: d.request.title
        delegate: ItemDelegate {
            id: option
            required property var modelData
            width: ListView.view.width
            contentItem: Label { text: option.modelData.label; elide: Text.ElideRight }
            highlighted: ListView.isCurrentItem
        }
        contentItem: Label {
            leftPadding: 12
            text: choice.displayText
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
    }
    initialFocus: cancelButton
    footer: DialogButtonBox {
        Button {
            id: cancelButton
            text: d.request.buttons[0]
            flat: true
            Accessible.name: text
            onClicked: d.closeWith(undefined)
        }
        Button {
            objectName: "pickSaveButton"
            text: d.texts.save
            flat: true
            Accessible.name: text
            onClicked: d.closeWith(choice.currentValue)
        }
    }
}
