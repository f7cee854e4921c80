import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Nubrela.Common
import Nubrela.Home

// One system on the home screen: its name in the colour of its status, its address, and at the
// end of the row the alert bell, edit and delete. Everything shown comes in as inputs, the blink's
// phase too. A right click, a long press or the menu key (Shift+F10) opens the menu that mutes the
// system's notifications; the tooltip says why the status is what it is.
Item {
    id: card

    // --- inputs
    property string name: ""
    property string address: ""
    property int status: ConfigMonitorStatus.Unknown
    property bool monitoringEnabled: false
    property bool alertNotificationsEnabled: false
    property int unreadAlertsCount: 0
    property bool muted: false
    property string muteText: ""
    property string statusReason: ""
    property BlinkPhase blink: null // the screen's one blink; without it nothing blinks
    property QmlTexts texts: null // the page's translations, for the bell's tooltip

    signal tapped()
    signal editRequested()
    signal deleteRequested()
    signal alertsTapped()
    signal muteChosen(int choice) // a HomeScreenState.MuteChoice
    signal historyRequested()

    function openMuteMenu(atX, atY) {
        muteMenu.currentIndex = -1 // the arrow keys start from the first entry every time
        muteMenu.popup(pane, atX, atY)
    }

    // --- the blink
    // Name and bell read the one phase of the screen, so they and every other card are in step.
    readonly property bool blinkVisible: !blink || blink.bright
    readonly property bool nameBlinks: monitoringEnabled && (status === ConfigMonitorStatus.Unreachable
                                                         || status === ConfigMonitorStatus.CertificateChanged)
    readonly property bool bellBlinks: alertNotificationsEnabled && unreadAlertsCount > 0
    readonly property real nameOpacity: nameBlinks && !blinkVisible ? 0.25 : 1.0
    readonly property real bellOpacity: bellBlinks && !blinkVisible ? 0.25 : 1.0
    readonly property string badgeText: unreadAlertsCount >= 100 ? "99+" : String(unreadAlertsCount)

    // undefined: the theme's own text colour.
    function statusColor(index) {
        switch (index) {
        case ConfigMonitorStatus.Ok: return "#4CAF50"
        case ConfigMonitorStatus.NotEnabled: return "#2196F3"
        case ConfigMonitorStatus.Unreachable: return "#F44336"
        case ConfigMonitorStatus.WrongLogin: return "#FF9800"
        case ConfigMonitorStatus.CertificateChanged: return "#9C27B0"
        default: return undefined
        }
    }

    objectName: "configCard"
    implicitWidth: 480
    implicitHeight: pane.implicitHeight + 8
    Accessible.role: Accessible.Button
    Accessible.name: name
    Accessible.description: statusReason !== "" && muteText !== "" ? statusReason + ". " + muteText
                                                                      : statusReason + muteText
    Accessible.onPressAction: card.tapped()
    activeFocusOnTab: true
    // The pointer or the focus is on the card: a sign that it will be tapped.
    readonly property bool pointedAt: tapArea.containsMouse || activeFocus
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
            card.openMuteMenu(16, pane.height / 2)
            event.accepted = true
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            card.tapped()
            event.accepted = true
        }
    }

    Rectangle {
        id: pane
        objectName: "cardFrame"
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.topMargin: 4
        anchors.bottomMargin: 4
        implicitHeight: row.implicitHeight + 20
        radius: 8
        color: card.Material.dialogColor
        border.color: card.activeFocus ? card.Material.accent
                                       : card.Material.theme === Material.Dark ? "#424242" : "#E0E0E0"
        border.width: card.activeFocus ? 2 : 1

        MouseArea {
            id: tapArea
            objectName: "cardTapArea"
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onClicked: (mouse) => {
                if (mouse.button === Qt.RightButton)
                    card.openMuteMenu(mouse.x, mouse.y)
                else if (!mouse.wasHeld)
                    card.tapped()
            }
            onPressAndHold: (mouse) => {
                if (mouse.button === Qt.LeftButton)
                    card.openMuteMenu(mouse.x, mouse.y)
            }
        }

        // On the card it explains, beside its texts, over the buttons at the end of the row: a tip
        // above or below the card would cover the neighbour's name, and the operator would blame
        // that unit; one over the address would hide the line they check next. Only where the
        // texts leave too little room does it lie across the card's foot.
        ToolTip {
            objectName: "cardReasonTip"
            readonly property real textsEnd: row.x + Math.max(nameLabel.contentWidth, addressLabel.contentWidth,
                                                              muteLabel.visible ? muteLabel.contentWidth : 0) + 12
            readonly property real roomBeside: pane.width - textsEnd - 8
            readonly property bool beside: roomBeside >= 160
            x: beside ? textsEnd : 8
            y: beside ? (pane.height - height) / 2 : Math.max(4, pane.height - height - 4)
            width: Math.min(implicitWidth, beside ? roomBeside : pane.width - 16)
            visible: card.statusReason !== "" && (tapArea.containsMouse || card.activeFocus) && !muteMenu.visible
            delay: 500
            text: card.statusReason
        }

        Menu {
            id: muteMenu
            objectName: "cardMuteMenu"
            width: 300
            MenuItem {
                objectName: "muteOneHour"
                text: card.texts ? card.texts.mute_one_hour : ""
                onTriggered: card.muteChosen(HomeScreenState.MuteOneHour)
            }
            MenuItem {
                objectName: "muteEightHours"
                text: card.texts ? card.texts.mute_eight_hours : ""
                onTriggered: card.muteChosen(HomeScreenState.MuteEightHours)
            }
            MenuItem {
                objectName: "muteUntilUnmuted"
                text: card.texts ? card.texts.mute_until_unmuted : ""
                onTriggered: card.muteChosen(HomeScreenState.MuteUntilUnmuted)
            }
            MenuItem {
                objectName: "unmute"
                text: card.texts ? card.texts.unmute : ""
                enabled: card.muted
                onTriggered: card.muteChosen(HomeScreenState.Unmute)
            }
            MenuSeparator {}
            MenuItem {
                objectName: "cardHistory"
                text: card.texts ? card.texts.history_of_system : ""
                onTriggered: card.historyRequested()
            }
        }

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            anchors.topMargin: 10
            anchors.bottomMargin: 10
            spacing: 0

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    id: nameLabel
                    objectName: "cardName"
                    Layout.fillWidth: true
                    text: card.name
                    font.bold: true
                    font.pointSize: 18
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: card.statusColor(card.status) ?? Material.foreground
                    opacity: card.nameOpacity
                }
                Label {
                    id: addressLabel
                    objectName: "cardAddress"
                    Layout.fillWidth: true
                    text: card.address
                    font.pointSize: 13
                    color: "#616161"
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Label {
                    id: muteLabel
                    objectName: "cardMuted"
                    Layout.fillWidth: true
                    visible: card.muted
                    text: card.muteText
                    font.pointSize: 11
                    font.italic: true
                    color: "#757575"
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }

            ToolButton {
                id: bell
                objectName: "cardBell"
                visible: card.alertNotificationsEnabled
                implicitWidth: 36
                implicitHeight: 36
                padding: 6
                Layout.rightMargin: 2
                display: AbstractButton.IconOnly
                icon.source: "qrc:/Nubrela/assets/icons/bell.svg"
                icon.color: card.unreadAlertsCount < 1 ? "#9E9E9E" : "#F44336"
                icon.width: 24
                icon.height: 24
                opacity: card.bellOpacity
                Accessible.role: Accessible.Button
                Accessible.name: tip.text
                ToolTip {
                    id: tip
                    visible: bell.hovered
                    delay: 500
                    text: card.texts ? card.texts.alert_notifications_tooltip : ""
                }
                onClicked: card.alertsTapped()
                FocusRing { control: bell }
                Rectangle {
                    objectName: "bellBadge"
                    visible: card.unreadAlertsCount > 0
                    x: 19
                    y: 1
                    height: Math.max(16, badgeLabel.implicitHeight + 2)
                    width: Math.max(height, badgeLabel.implicitWidth + 8)
                    radius: height / 2
                    color: "#F44336"
                    border.color: "white"
                    border.width: 1.1
                    Label {
                        id: badgeLabel
                        objectName: "bellBadgeText"
                        anchors.centerIn: parent
                        text: card.badgeText
                        color: "white"
                        font.bold: true
                        font.pointSize: 9
                    }
                }
            }

            IconButton {
                objectName: "cardEdit"
                iconName: "pencil"
                tip: "Modifica"
                accessibleName: card.texts ? card.texts.edit : ""
                onClicked: card.editRequested()
            }
            Item { implicitWidth: 4 }
            IconButton {
                objectName: "cardDelete"
                iconName: "bin"
                iconColor: "#F44336"
                tip: "Elimina"
                accessibleName: card.texts ? card.texts["delete"] : ""
                onClicked: card.deleteRequested()
            }
        }
    }
}
