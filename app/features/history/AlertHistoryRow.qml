import QtQuick
import QtQuick.Controls.Material
import Nubrela.Common
import Nubrela.History

// One alert of the history: when it came, from which system, what happened, and whether it was
// notified and read. Its accessible name reads the whole row. Plain texts, not controls: the list
// makes a screenful of these on every frame of a fast scroll.
Item {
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
    // Every cell of a row reads at one size.
    readonly property real cellSize: 13 * TextScale.factor

    signal chosen(int index)

    implicitHeight: 48
    Accessible.role: Accessible.ListItem
    Accessible.name: received + ", " + systemName + ", " + device + ", " + interfaceName + ", " + alertState + ", "
                     + notification + ", " + reading

    Rectangle {
        anchors.fill: parent
        color: row.ListView.isCurrentItem ? Qt.rgba(0, 0, 0, 0.08) : "transparent"
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Qt.rgba(0, 0, 0, 0.06)
    }
    MouseArea {
        anchors.fill: parent
        onClicked: row.chosen(row.index)
    }

    // Columns at fixed places rather than in a layout: the cheapest to place on every frame.
    readonly property real flexible: Math.max(0, width - 16 - 150 - 130 - 90 - 200 - 5 * 12)

    Text {
        id: receivedText
        x: 8
        width: 150
        anchors.verticalCenter: parent.verticalCenter
        text: row.received
        font.pixelSize: row.cellSize
        font.bold: !row.read
        color: row.Material.foreground
    }
    Text {
        id: systemText
        x: receivedText.x + receivedText.width + 12
        width: 130
        anchors.verticalCenter: parent.verticalCenter
        text: row.systemName
        elide: Text.ElideRight
        font.pixelSize: row.cellSize
        color: row.Material.foreground
    }
    Text {
        id: deviceText
        x: systemText.x + systemText.width + 12
        width: row.flexible * 2 / 3
        anchors.verticalCenter: parent.verticalCenter
        text: row.device
        elide: Text.ElideRight
        font.pixelSize: row.cellSize
        font.bold: !row.read
        color: row.Material.foreground
    }
    Text {
        id: interfaceText
        x: deviceText.x + deviceText.width + 12
        width: row.flexible / 3
        anchors.verticalCenter: parent.verticalCenter
        text: row.interfaceName
        elide: Text.ElideRight
        font.pixelSize: row.cellSize
        color: row.Material.foreground
    }
    Text {
        id: stateText
        x: interfaceText.x + interfaceText.width + 12
        width: 90
        anchors.verticalCenter: parent.verticalCenter
        text: row.alertState
        elide: Text.ElideRight
        font.pixelSize: row.cellSize
        color: row.Material.foreground
    }
    Text {
        x: stateText.x + stateText.width + 12
        width: 200
        anchors.verticalCenter: parent.verticalCenter
        text: row.notification + "\n" + row.reading
        font.pixelSize: 11 * TextScale.factor
        color: "#757575"
    }
}
