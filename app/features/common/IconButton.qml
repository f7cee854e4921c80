import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A 36 × 36 button showing one of the application's icons (app/assets/icons/<iconName>.svg) in
// the given colour. Its accessible name is its tooltip unless it is given one of its own: a tooltip
// that is fixed by design still leaves the screen reader the operator's language.
ToolButton {
    id: button

    property string iconName: "gear"
    property color iconColor: Material.foreground
    property string tip: ""
    property string accessibleName: tip

    implicitWidth: 36
    implicitHeight: 36
    padding: 6
    display: AbstractButton.IconOnly
    icon.source: "qrc:/Nubrela/assets/icons/" + iconName + ".svg"
    icon.color: iconColor
    icon.width: 24
    icon.height: 24
    ToolTip.visible: hovered && tip !== ""
    ToolTip.text: tip
    ToolTip.delay: 500
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName

    FocusRing { control: button }
}
