import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A question with a cancel and an accept button; dismissed, it answers false.
RequestDialog {
    id: d
    objectName: "confirmDialog"
    width: Math.min(480, parent.width - 48)
    answer: false
    initialFocus: cancelButton
    contentItem: Label {
        wrapMode: Text.Wrap
        text: d.request.text
    }
    footer: DialogButtonBox {
        Button {
            id: cancelButton
            objectName: "confirmCancelButton"
            text: d.request.buttons[0]
            flat: true
            Accessible.name: text
            onClicked: d.closeWith(false)
        }
        Button {
            objectName: "confirmAcceptButton"
            text: d.request.buttons[1]
            flat: true
            Accessible.name: text
            onClicked: d.closeWith(true)
        }
    }
}
