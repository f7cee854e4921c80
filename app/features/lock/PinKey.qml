import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// One key of the PIN keypad: a digit, or the clear and back keys with their symbols.
ItemDelegate {
    id: key

    required property string keyName
    property string label: keyName
    property string accessibleLabel: label
    signal tapped(string keyName)

    objectName: "pinKey_" + keyName
    implicitHeight: 64
    focusPolicy: Qt.NoFocus
    Accessible.name: accessibleLabel
    background: Rectangle {
        radius: 16
        color: key.down ? Qt.rgba(0.5, 0.5, 0.5, 0.25) : key.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.1) : "transparent"
    }
    contentItem: Label {
        text: key.label
        font.pixelSize: 28
        font.weight: Font.DemiBold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    onClicked: tapped(keyName)
}
