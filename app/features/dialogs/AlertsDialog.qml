import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A system's unread alerts, one box each, scrolled when they do not fit. The bold labels are
// markup for the eye only: a screen reader gets the same words as plain text.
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
        Accessible.role: Accessible.Heading
        Accessible.name: d.request.title + " - " + d.request.payload.systemName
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
                model: d.request.payload.boxes
                delegate: Rectangle {
                    id: box
                    required property var modelData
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
                        text: box.modelData.map(line => "<b>" + d.escaped(line.label) + "</b>: "
                                                        + d.escaped(line.value)).join("<br>")
                        Accessible.role: Accessible.StaticText
                        Accessible.name: box.modelData.map(line => line.label + ": " + line.value).join("\n")
                    }
                }
            }
        }
    }
    initialFocus: closeButton
    footer: DialogButtonBox {
        Button {
            id: closeButton
            text: d.request.buttons[0]
            flat: true
            Accessible.name: text
            onClicked: d.closeWith(undefined)
        }
    }
}
