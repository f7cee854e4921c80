import QtQuick
import Nubrela.Common
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// One row of the settings list: a title, an optional secondary line and the row's control. A
// dimmed row is drawn faint and does not respond: Tab passes its control by, and so does a screen
// reader, which the toolkit would tell that the disabled control is enabled.
ItemDelegate {
    id: row

    property string title: ""
    property string secondary: ""
    property bool dimmed: false
    property bool responds: true
    default property alias control: slot.data

    hoverEnabled: false
    down: false
    focusPolicy: Qt.NoFocus
    opacity: dimmed ? 0.35 : 1.0
    enabled: responds && !dimmed
    topPadding: 10
    bottomPadding: 10
    leftPadding: 16
    rightPadding: 16
    background: Item {}

    function offerControl() {
        for (let i = 0; i < slot.children.length; ++i)
            slot.children[i].Accessible.ignored = !row.enabled
    }
    onEnabledChanged: offerControl()
    Component.onCompleted: offerControl()

    contentItem: RowLayout {
        spacing: 16
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: row.title
                font.pixelSize: TextScale.headingSize
                wrapMode: Text.Wrap
            }
            Label {
                Layout.fillWidth: true
                visible: text !== ""
                text: row.secondary
                font.pixelSize: 12 * TextScale.factor
                opacity: 0.7
                wrapMode: Text.Wrap
            }
        }
        Item {
            id: slot
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }
    }
}
