import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Nubrela.Common
import Nubrela.Dialogs

// A PIN of six digits; it answers what was typed, or none when cancelled. A shorter PIN keeps the
// dialog open and says what it needs: closing would leave the operator believing it was set.
RequestDialog {
    id: d
    objectName: "setPinDialog"
    width: Math.min(360, parent.width - 48)
    readonly property int pinLength: 6
    property string entered: ""
    property bool tooShortShown: false
    initialFocus: pinField
    header: Label {
        objectName: "setPinTitle"
        padding: 24
        bottomPadding: 0
        text: d.request.title
        font.bold: true
        font.pixelSize: 18 * TextScale.factor
        // The prompt before trusting a new certificate is a sentence, longer than a line.
        wrapMode: Text.Wrap
    }
    function save() {
        if (entered.length === pinLength) {
            closeWith(entered)
        } else {
            tooShortShown = true
            pinField.forceActiveFocus() // to type the missing digits straight away
        }
    }
    // The popup fits itself to a single item only; with the note below the field it is told.
    contentHeight: pinField.implicitHeight + (tooShort.visible ? tooShort.implicitHeight + 8 : 0)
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
        // The note below is this field's error: a screen reader tells it with the field.
        Accessible.description: d.tooShortShown ? tooShort.text : ""
        readonly property string secretFieldName: d.request.title // served as a password field
        onTextChanged: {
            d.entered = text
            d.tooShortShown = false
        }
    }
    Label {
        id: tooShort
        objectName: "setPinTooShort"
        anchors.top: pinField.bottom
        anchors.topMargin: 8
        width: parent.width
        visible: d.tooShortShown
        text: d.texts.set_pin_needs_digits.arg(d.pinLength)
        color: d.Material.color(Material.Red)
        wrapMode: Text.Wrap
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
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
            onClicked: d.save()
        }
    }
}
