import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The ring around a control that Tab (or Shift+Tab) brought the keyboard focus to: the style's own
// hint is a faint shade, lost on a coloured button. A control places one as its child.
Rectangle {
    // A control of the toolkit (it has visualFocus); the style's own controls are QML types of their
    // own, which a property typed Control does not take.
    required property var control

    anchors.fill: parent
    anchors.margins: -3
    radius: width === height ? width / 2 : 8
    color: "transparent"
    border.width: 2
    border.color: Material.accentColor
    visible: control.visualFocus
    z: 10
}
