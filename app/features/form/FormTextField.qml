import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// One text field of the configuration form with its "required" line beneath it. That line is the
// field's accessible description, so a screen reader says it with the field.
ColumnLayout {
    id: root

    property alias field: input
    property string label: ""
    property string errorText: ""
    // Hidden entry with its own show/hide button.
    property bool secret: false
    property bool hidden: true
    property string showText: ""
    property string hideText: ""
    property string toggleObjectName: ""

    signal edited(string text)
    signal accepted()
    signal visibilityToggled()

    spacing: 0

    // Shown above the field at all times, so a filled-in field still says what it holds.
    Label {
        text: root.label
        font.pixelSize: 12
        color: input.activeFocus ? input.Material.accentColor : input.Material.hintTextColor
    }
    TextField {
        id: input
        Layout.fillWidth: true
        topPadding: 4
        Accessible.name: root.label
        Accessible.description: root.errorText
        // Its name as the screen reader gets it, and the mark of a field that can hide a secret
        // (the toolkit drops a password field's name and gives out its text).
        readonly property string secretFieldName: root.label
        rightPadding: root.secret ? toggle.width + 8 : leftPadding
        echoMode: root.secret && root.hidden ? TextInput.Password : TextInput.Normal
        passwordCharacter: "\u2022"
        selectByMouse: true
        onTextEdited: root.edited(text)
        onAccepted: root.accepted()

        ToolButton {
            id: toggle
            objectName: root.toggleObjectName
            visible: root.secret
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            padding: 8
            Accessible.name: root.hidden ? root.showText : root.hideText
            ToolTip.visible: hovered
            ToolTip.text: Accessible.name
            display: AbstractButton.IconOnly
            icon.source: root.hidden ? "qrc:/Nubrela/assets/icons/eye.svg" : "qrc:/Nubrela/assets/icons/eye-off.svg"
            icon.color: toggle.Material.foreground
            icon.width: 24
            icon.height: 24
            onClicked: root.visibilityToggled()
        }
    }
    Label {
        objectName: input.objectName + "Error"
        visible: root.errorText !== ""
        text: root.errorText
        color: Material.color(Material.Red)
        font.pixelSize: 12
        leftPadding: 4
    }
}
