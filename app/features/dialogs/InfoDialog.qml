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
    // Every line wraps within the dialog, whatever the language makes of it.
    component InfoLine: Label {
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    ScrollView {
        id: scroller
        anchors.fill: parent
        implicitHeight: info.implicitHeight
        // As wide as the dialog: a column as wide as its content would be as wide as its longest
        // line unwrapped, and cut at the right.
        contentWidth: availableWidth
        clip: true
        ColumnLayout {
            id: info
            width: scroller.availableWidth
            spacing: 4
            InfoLine { text: d.request.payload.versionLine; font.bold: true; objectName: "infoVersion" }
            InfoLine { text: d.request.payload.appName; color: "grey"; font.pointSize: 18; lineHeight: 1.3 }
            InfoLine { text: d.request.payload.appAuthor; color: "grey"; font.pointSize: 14; lineHeight: 1.3 }
            InfoLine { text: d.request.payload.copyright; color: "grey"; font.pointSize: 13; lineHeight: 1.3 }
            Item { implicitHeight: 8 }
            InfoLine { text: d.request.payload.allRightsReserved; horizontalAlignment: Text.AlignHCenter }
            InfoLine { text: d.request.payload.website; horizontalAlignment: Text.AlignHCenter }
            Item { implicitHeight: 16 }
            InfoLine { text: d.request.payload.infoMessage; objectName: "infoMessage" }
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
