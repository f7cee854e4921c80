import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Nubrela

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

    // Each dialog is made with its request and the translations: what it shows comes from these
    // two alone, and its size from the window it opens over.
    component RequestDialog: Dialog {
        id: dialog
        required property DialogRequest request
        required property QmlTexts texts
        property var answer: undefined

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
        onClosed: {
            request.finish(answer)
            destroy()
        }
    }

    Component {
        id: messageDialog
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
            footer: DialogButtonBox {
                Button {
                    text: d.request.buttons[0]
                    flat: true
                    Accessible.name: text
                    onClicked: d.closeWith(undefined)
                }
            }
        }
    }

    Component {
        id: confirmDialog
        RequestDialog {
            id: d
            objectName: "confirmDialog"
            width: Math.min(480, parent.width - 48)
            answer: false
            contentItem: Label {
                wrapMode: Text.Wrap
                text: d.request.text
            }
            footer: DialogButtonBox {
                Button {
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
    }

    Component {
        id: alertsDialog
        RequestDialog {
            id: d
            objectName: "alertsDialog"
            width: Math.min(520 + 48, parent.width - 48)
            height: Math.min(implicitHeight, parent.height - 48)
            header: Label {
                padding: 24
                bottomPadding: 8
                textFormat: Text.StyledText
                wrapMode: Text.Wrap
                font.pixelSize: 22
                text: d.request.title + " - <b>" + d.escaped(d.request.payload.systemName) + "</b>"
            }
            ScrollView {
                anchors.fill: parent
                implicitHeight: column.implicitHeight
                clip: true
                Column {
                    id: column
                    width: 520
                    spacing: 8
                    Repeater {
                        // One box per alert, its lines written out here, where the escaping lives.
                        model: d.request.payload.boxes.map(box => box.map(
                            line => "<b>" + d.escaped(line.label) + "</b>: " + d.escaped(line.value)).join("<br>"))
                        delegate: Rectangle {
                            id: box
                            required property string modelData
                            objectName: "alertBox"
                            width: 520 // the column's
                            height: lines.implicitHeight + 16
                            radius: 6
                            color: "#ffebee"
                            border.color: "#ef9a9a"
                            Label {
                                id: lines
                                x: 8
                                y: 8
                                width: box.width - 16
                                wrapMode: Text.Wrap
                                textFormat: Text.StyledText
                                color: "#212121"
                                text: box.modelData
                            }
                        }
                    }
                }
            }
            footer: DialogButtonBox {
                Button {
                    text: d.request.buttons[0]
                    flat: true
                    Accessible.name: text
                    onClicked: d.closeWith(undefined)
                }
            }
        }
    }

    Component {
        id: infoDialog
        RequestDialog {
            id: d
            objectName: "infoDialog"
            width: Math.min(480, parent.width - 48)
            height: Math.min(implicitHeight, parent.height - 48)
            ScrollView {
                anchors.fill: parent
                implicitHeight: info.implicitHeight
                clip: true
                ColumnLayout {
                    id: info
                    width: parent.width
                    spacing: 4
                    Label { text: d.request.payload.versionLine; font.bold: true; objectName: "infoVersion" }
                    Label { text: d.request.payload.appName; color: "grey"; font.pointSize: 18; lineHeight: 1.3 }
                    Label { text: d.request.payload.appAuthor; color: "grey"; font.pointSize: 14; lineHeight: 1.3 }
                    Label { text: d.request.payload.copyright; color: "grey"; font.pointSize: 13; lineHeight: 1.3 }
                    Item { implicitHeight: 8 }
                    Label { text: d.request.payload.allRightsReserved; Layout.alignment: Qt.AlignHCenter }
                    Label { text: d.request.payload.website; Layout.alignment: Qt.AlignHCenter }
                    Item { implicitHeight: 16 }
                    Label { text: d.request.payload.infoMessage; wrapMode: Text.Wrap; Layout.fillWidth: true }
                }
            }
            footer: DialogButtonBox {
                Button {
                    text: d.request.buttons[0]
                    flat: true
                    Accessible.name: text
                    onClicked: d.closeWith(undefined)
                }
            }
        }
    }

    Component {
        id: pickDialog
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
            footer: DialogButtonBox {
                Button {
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
    }

    Component {
        id: setPinDialog
        RequestDialog {
            id: d
            objectName: "setPinDialog"
            width: Math.min(360, parent.width - 48)
            property string entered: ""
            header: Label {
                padding: 24
                bottomPadding: 0
                text: d.request.title
                font.bold: true
                font.pixelSize: 18 * TextScale.factor
                elide: Text.ElideRight
            }
            TextField {
                id: pinField
                objectName: "setPinField"
                width: parent.width
                focus: true
                font.pixelSize: 20
                font.letterSpacing: 6
                horizontalAlignment: TextInput.AlignHCenter
                echoMode: TextInput.Password
                passwordCharacter: "\u2022"
                inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                maximumLength: 6
                validator: RegularExpressionValidator { regularExpression: /[0-9]{0,6}/ }
                Accessible.name: d.request.title
                onTextChanged: d.entered = text
            }
            footer: DialogButtonBox {
                Button {
                    objectName: "setPinCancelButton"
                    text: d.request.buttons[0]
                    flat: true
                    font.pixelSize: 14 * TextScale.factor
                    Accessible.name: text
                    onClicked: d.closeWith(undefined)
                }
                Button {
                    objectName: "setPinSaveButton"
                    text: d.request.buttons[1]
                    flat: true
                    font.pixelSize: 14 * TextScale.factor
                    Accessible.name: text
                    onClicked: d.closeWith(d.entered)
                }
            }
        }
    }
}
