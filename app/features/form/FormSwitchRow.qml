import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A switch of the configuration form with its title and subtitle. Anchored rather than laid out,
// so the switch stays centred however the texts wrap.
Item {
    id: root

    property alias control: toggle
    property string title: ""
    property string subtitle: ""

    signal toggled(bool on)

    implicitHeight: Math.max(labels.implicitHeight, toggle.implicitHeight)

    Column {
        id: labels
        anchors.left: parent.left
        anchors.right: toggle.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Label {
            width: parent.width
            text: root.title
            font.pixelSize: 16
            wrapMode: Text.Wrap
        }
        Label {
            width: parent.width
            visible: text !== ""
            text: root.subtitle
            font.pixelSize: 12
            opacity: 0.7
            wrapMode: Text.Wrap
        }
    }
    Switch {
        id: toggle
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        Accessible.name: root.title
        onToggled: root.toggled(checked)
    }
}
