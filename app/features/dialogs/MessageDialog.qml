import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A message with one button that closes it.
RequestDialog {
    id: d
    objectName: "messageDialog"
    width: Math.min(480, parent.width - 48)
    // The text is the content item itself: the dialog sizes it to its own width. A label
    // inside the content item, given that width, feeds its wrapped height back into the
    // dialog's implicit height, a binding loop.
    contentItem: Label {
        objectName: "messageText"
        wrapMode: Text.Wrap
        text: d.request.text
    }
    initialFocus: closeButton
    footer: DialogButtonBox {
        Button {
            id: closeButton
            text: d.request.buttons[0]
            flat: true
            Accessible.name: text
            onClicked: d.closeWith(undefined)
        }
    }
}
