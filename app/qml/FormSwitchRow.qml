import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// A switch of the configuration form with its title and subtitle.
RowLayout {
    id: root

    property alias control: toggle
    property string title: ""
    property string subtitle: ""

    signal toggled(bool on)

    spacing: 12

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        Label {
            Layout.fillWidth: true
            text: root.title
            font.pixelSize: 16
            wrapMode: Text.Wrap
        }
        Label {
            Layout.fillWidth: true
            visible: text !== ""
            text: root.subtitle
            font.pixelSize: 12
            opacity: 0.7
            wrapMode: Text.Wrap
        }
    }
    Switch {
        id: toggle
        Accessible.name: root.title
        onToggled: root.toggled(checked)
    }
}
