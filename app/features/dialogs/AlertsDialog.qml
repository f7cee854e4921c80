import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A system's unread alerts, one box each, scrolled when they do not fit.
RequestDialog {
    id: d
    objectName: "alertsDialog"
    width: Math.min(520 + 48, parent.width - 48)
    height: Math.min(implicitHeight, parent.height - 48)
    header: Label {
        padding: 24
        bottomPadding: 8
        textFormat: Text.StyledText
        wrapMode: Text.Wrap
        font.pixelSize: 22
        text: d.request.title + " - <b>" + d.escaped(d.request.payload.systemName) + "</b>"
    }
    ScrollView {
        anchors.fill: parent
        implicitHeight: column.implicitHeight
        clip: true
        Column {
            id: column
            width: 520
            spacing: 8
            Repeater {
                // One box per alert, its lines written out here, where the escaping lives.
                model: d.request.payload.boxes.map(box => box.map(
                    line => "<b>" + d.escaped(line.label) + "</b>: " + d.escaped(line.value)).join("<br>"))
                delegate: Rectangle {
                    id: box
                    required property string modelData
                    objectName: "alertBox"
                    width: 520 // the column's
                    height: lines.implicitHeight + 16
                    radius: 6
                    color: "#ffebee"
                    border.color: "#ef9a9a"
                    Label {
                        id: lines
                        x: 8
                        y: 8
                        width: box.width - 16
                        wrapMode: Text.Wrap
                        textFormat: Text.StyledText
                        color: "#212121"
                        text: box.modelData
                    }
                }
            }
        }
    }
    footer: DialogButtonBox {
        Button {
            text: d.request.buttons[0]
            flat: true
            Accessible.name: text
            onClicked: d.closeWith(undefined)
        }
    }
}
