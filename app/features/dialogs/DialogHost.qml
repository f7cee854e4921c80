import QtQuick
import Nubrela.Common
import Nubrela.Dialogs

// Shows every dialog the screens ask for. Each is modal, closes by a button or by tapping outside
// it, and finishes its request exactly once with its value (none when dismissed).
Item {
    id: host

    required property QmlDialogPresenter presenter
    required property QmlTexts texts

    readonly property var kinds: ({
        "message": messageDialog, "confirm": confirmDialog, "alerts": alertsDialog, "info": infoDialog,
        "pick": pickDialog, "setPin": setPinDialog
    })

    Connections {
        target: host.presenter
        function onDialogRequested(request) {
            const component = host.kinds[request.kind]
            if (!component) {
                request.finish(undefined)
                return
            }
            const dialog = component.createObject(host, { request: request, texts: host.texts })
            dialog.open()
        }
    }

    Component { id: messageDialog; MessageDialog {} }
    Component { id: confirmDialog; ConfirmDialog {} }
    Component { id: alertsDialog; AlertsDialog {} }
    Component { id: infoDialog; InfoDialog {} }
    Component { id: pickDialog; PickDialog {} }
    Component { id: setPinDialog; SetPinDialog {} }
}
