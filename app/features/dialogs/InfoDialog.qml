import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The program's version and its makers, scrolled when they do not fit.
RequestDialog {
    id: d
    objectName: "infoDialog"
    width: Math.min(480, parent.width - 48)
    height: Math.min(implicitHeight, parent.height - 48)
    ScrollView {
        anchors.fill: parent
        implicitHeight: info.implicitHeight
        clip: true
        ColumnLayout {
            id: info
            width: parent.width
            spacing: 4
            Label { text: d.request.payload.versionLine; font.bold: true; objectName: "infoVersion" }
            Label { text: d.request.payload.appName; color: "grey"; font.pointSize: 18; lineHeight: 1.3 }
            Label { text: d.request.payload.appAuthor; color: "grey"; font.pointSize: 14; lineHeight: 1.3 }
            Label { text: d.request.payload.copyright; color: "grey"; font.pointSize: 13; lineHeight: 1.3 }
            Item { implicitHeight: 8 }
            Label { text: d.request.payload.allRightsReserved; Layout.alignment: Qt.AlignHCenter }
            Label { text: d.request.payload.website; Layout.alignment: Qt.AlignHCenter }
            Item { implicitHeight: 16 }
            Label { text: d.request.payload.infoMessage; wrapMode: Text.Wrap; Layout.fillWidth: true }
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
