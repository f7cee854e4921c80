import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The back arrow at the start of a screen's title bar; its text (the operator's language) is its
// tooltip and accessible name.
ToolButton {
    id: button

    objectName: "backButton"
    Accessible.name: text
    ToolTip.visible: hovered
    ToolTip.text: text
    display: AbstractButton.IconOnly
    icon.source: "qrc:/Nubrela/assets/icons/back.svg"
    icon.color: Material.toolTextColor

    FocusRing { control: button }
}
