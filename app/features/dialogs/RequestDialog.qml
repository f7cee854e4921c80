import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Nubrela.Common
import Nubrela.Dialogs

// What every dialog of the host shares. Each is made with its request and the translations: what
// it shows comes from these two alone, and its size from the window it opens over.
Dialog {
    id: dialog
    required property DialogRequest request
    required property QmlTexts texts
    property var answer: undefined
    // The control that has the keyboard when the dialog opens: its safe answer, so an Enter
    // pressed at once does no harm.
    property Item initialFocus: null

    function closeWith(value) {
        answer = value
        close()
    }
    function escaped(text) {
        return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    title: request.title
    onOpened: if (initialFocus) initialFocus.forceActiveFocus()
    onClosed: {
        request.finish(answer)
        destroy()
    }
}
