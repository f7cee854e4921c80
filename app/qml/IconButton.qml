import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A 36 × 36 button showing one of the home screen's icons, with its tooltip as accessible name.
ToolButton {
    id: button

    property string shape: "gear"
    property color iconColor: Material.foreground
    property string tip: ""

    implicitWidth: 36
    implicitHeight: 36
    padding: 6
    contentItem: HomeIcon {
        shape: button.shape
        color: button.iconColor
    }
    ToolTip.visible: hovered && tip !== ""
    ToolTip.text: tip
    ToolTip.delay: 500
    Accessible.role: Accessible.Button
    Accessible.name: tip
}
