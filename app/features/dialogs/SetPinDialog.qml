import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Nubrela.Common
import Nubrela.Dialogs

// A PIN of up to six digits; it answers what was typed, or none when cancelled.
RequestDialog {
    id: d
    objectName: "setPinDialog"
    width: Math.min(360, parent.width - 48)
    property string entered: ""
    initialFocus: pinField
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
        readonly property string secretFieldName: d.request.title // served as a password field
        onTextChanged: d.entered = text
    }
    footer: DialogButtonBox {
        Button {
            objectName: "setPinCancelButton"
            text: d.request.buttons[0]
            flat: true
            font.pixelSize: TextScale.bodySize
            Accessible.name: text
            onClicked: d.closeWith(undefined)
        }
        Button {
            objectName: "setPinSaveButton"
            text: d.request.buttons[1]
            flat: true
            font.pixelSize: TextScale.bodySize
            Accessible.name: text
            onClicked: d.closeWith(d.entered)
        }
    }
}
