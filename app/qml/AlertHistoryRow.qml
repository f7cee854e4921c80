import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Nubrela

// One alert of the history: when it came, from which system, what happened, and whether it was
// notified and read. Its accessible name reads the whole row.
ItemDelegate {
    id: row

    required property int index
    required property string received
    required property string systemName
    required property string device
    required property string interfaceName
    required property string alertState
    required property string notification
    required property string reading
    required property bool read

    signal chosen(int index)

    padding: 8
    highlighted: ListView.isCurrentItem
    Accessible.role: Accessible.ListItem
    Accessible.name: [received, systemName, device, interfaceName, alertState, notification, reading].join(", ")
    onClicked: row.chosen(row.index)

    contentItem: RowLayout {
        spacing: 12
        Label {
            text: row.received
            Layout.preferredWidth: 150
            font.pixelSize: 13 * TextScale.factor
            font.bold: !row.read
        }
        Label {
            text: row.systemName
            Layout.preferredWidth: 130
            elide: Text.ElideRight
            font.pixelSize: 13 * TextScale.factor
        }
        Label {
            text: row.device
            Layout.fillWidth: true
            Layout.preferredWidth: 2
            elide: Text.ElideRight
            font.pixelSize: 13 * TextScale.factor
            font.bold: !row.read
        }
        Label {
            text: row.interfaceName
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            elide: Text.ElideRight
            font.pixelSize: 13 * TextScale.factor
        }
        Label {
            text: row.alertState
            Layout.preferredWidth: 90
            elide: Text.ElideRight
            font.pixelSize: 13 * TextScale.factor
        }
        Label {
            text: row.notification + "\n" + row.reading
            Layout.preferredWidth: 200
            font.pixelSize: 11 * TextScale.factor
            color: "#757575"
        }
    }
}
