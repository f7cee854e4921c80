import QtQuick
import QtQuick.Controls.Material

// One place of the PIN: dark once its digit has been entered.
Rectangle {
    property bool filled: false

    width: 14
    height: 14
    radius: 7
    color: filled ? Material.foreground : "transparent"
    border.width: 1.5
    border.color: filled ? Material.foreground : Material.hintTextColor
}
