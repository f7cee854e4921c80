import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Nubrela.Common
import Nubrela.Home

// The main screen: the title bar with the gear, one card per system (or "no_configs"), and the
// bottom bar with information, import, export and add.
Page {
    id: page

    required property HomeScreenState state
    required property QmlTexts texts

    objectName: "homeScreen"
    title: texts.app_title

    // The window's frames drive the work that waits for a drawn frame.
    readonly property var shownIn: Window.window
    onShownInChanged: if (shownIn) state.attachWindow(shownIn)
    Component.onCompleted: if (shownIn) state.attachWindow(shownIn)

    header: ToolBar {
        objectName: "homeTitleBar"
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 4
            spacing: 10
            Image {
                objectName: "homeLogo"
                source: "qrc:/Nubrela/assets/icons/nubrela.svg"
                sourceSize.width: 64
                sourceSize.height: 64
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
                fillMode: Image.PreserveAspectFit
                smooth: true
                Accessible.role: Accessible.Graphic
                Accessible.name: page.texts.app_title
            }
            Label {
                objectName: "homeTitle"
                Layout.fillWidth: true
                Layout.fillHeight: true
                text: page.texts.app_title
                font.bold: true
                font.pointSize: 20
                fontSizeMode: Text.HorizontalFit
                minimumPointSize: 8
                maximumLineCount: 1
                verticalAlignment: Text.AlignVCenter
            }
            IconButton {
                objectName: "settingsButton"
                iconName: "gear"
                tip: page.texts.settings
                iconColor: Material.foreground
                onClicked: page.state.tapSettings()
            }
        }
    }

    BlinkPhase {
        id: cardBlink
        objectName: "blinkPhase"
        interval: page.state.blinkIntervalMs
        running: page.visible
    }

    CardList {
        id: list
        objectName: "configList"
        screen: page.state
        texts: page.texts
        blink: cardBlink
        anchors.fill: parent
        topMargin: 8
        bottomMargin: bottomBar.height + 24
        clip: true
        visible: count > 0
        model: page.state.cards
        ScrollBar.vertical: ScrollBar {}
        delegate: ConfigCard {
            readonly property CardList cards: ListView.view as CardList
            required property string configId
            required property int statusIndex
            required name
            required address
            required monitoringEnabled
            required alertNotificationsEnabled
            required unreadAlertsCount
            required muted
            required muteText
            required statusReason

            width: ListView.view.width
            status: statusIndex
            texts: cards.texts
            blink: cards.blink
            onTapped: cards.screen.tapCard(configId)
            onPointedAtChanged: cards.screen.pointAtCard(configId, pointedAt)
            onEditRequested: cards.screen.editCard(configId)
            onDeleteRequested: cards.screen.deleteCard(configId)
            onAlertsTapped: cards.screen.tapAlerts(configId)
            onMuteChosen: (choice) => cards.screen.muteCard(configId, choice)
            onHistoryRequested: cards.screen.tapHistory(configId)
        }
    }

    // Lasts while alert data cannot be stored; goes once a commit lands.
    Pane {
        objectName: "alertStoreNotice"
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: 8
        width: Math.min(parent.width - 32, 560)
        z: 10
        visible: page.state.alertStoreProblem !== HomeScreenState.NoProblem
        Material.elevation: 4
        background: Rectangle {
            radius: 6
            color: "#b71c1c"
        }
        Label {
            objectName: "alertStoreNoticeText"
            width: parent.width
            wrapMode: Text.Wrap
            color: "white"
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
            text: {
                const reasons = [page.texts.alert_store_other, page.texts.alert_store_disk_full,
                                 page.texts.alert_store_no_permission, page.texts.alert_store_locked,
                                 page.texts.alert_store_unreadable, page.texts.alert_store_other]
                return page.texts.alert_store_notice.arg(reasons[page.state.alertStoreProblem])
            }
        }
    }

    Label {
        objectName: "noConfigs"
        anchors.centerIn: parent
        visible: list.count === 0
        text: page.texts.no_configs
        font.pointSize: 16
        color: "#757575"
    }

    // A followed control room that cannot be heard: said at once, for as long as it lasts.
    Pane {
        objectName: "roomNotice"
        visible: page.state.roomNotice.length > 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: bottomBar.top
        anchors.bottomMargin: 8
        width: Math.min(parent.width - 32, 560)
        padding: 10
        Material.elevation: 4
        background: Rectangle {
            radius: 8
            color: "#b71c1c"
        }
        Label {
            objectName: "roomNoticeText"
            width: parent.width
            text: page.state.roomNotice
            color: "white"
            wrapMode: Text.Wrap
            font.pixelSize: TextScale.bodySize
        }
    }

    // Floats over the list at the bottom centre.
    Pane {
        id: bottomBar
        objectName: "homeBottomBar"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        width: Math.min(parent.width - 32, 560)
        padding: 6
        leftPadding: 12
        rightPadding: 12
        Material.elevation: 6
        background: Rectangle {
            radius: height / 2
            color: page.Material.dialogColor
            border.color: Qt.rgba(0, 0, 0, 0.08)
        }

        RowLayout {
            anchors.fill: parent
            spacing: 8
            RoundButton {
                id: infoButton
                objectName: "infoButton"
                implicitWidth: 44
                implicitHeight: 44
                text: "?"
                font.bold: true
                font.pointSize: 16
                Material.background: Material.primary
                Material.foreground: "white"
                ToolTip.visible: hovered
                ToolTip.delay: 500
                ToolTip.text: page.texts.info_title
                Accessible.name: page.texts.info_title
                onClicked: page.state.tapInfo()
                FocusRing { control: infoButton }
            }
            Item { Layout.fillWidth: true }
            BarButton {
                objectName: "historyButton"
                iconName: "history"
                tip: page.texts.alert_history
                onClicked: page.state.tapHistory("")
            }
            BarButton {
                objectName: "importButton"
                iconName: "download"
                tip: page.texts.import_config
                onClicked: page.state.tapImport()
            }
            BarButton {
                objectName: "exportButton"
                iconName: "upload"
                tip: page.texts.export_config
                onClicked: page.state.tapExport()
            }
            BarButton {
                objectName: "addButton"
                iconName: "plus"
                tip: page.texts.add_config
                onClicked: page.state.tapAdd()
            }
        }
    }

    component BarButton: RoundButton {
        id: barButton
        property string iconName
        property string tip
        // A press puts the tip away until the pointer leaves or comes again: what the press brings
        // (the export's result, say) shows at the foot of the window, where the tip would stay over it.
        property bool tipPutAway: false
        onPressed: tipPutAway = true
        onHoveredChanged: tipPutAway = false
        readonly property bool tipShown: hovered && !tipPutAway
        implicitWidth: 44
        implicitHeight: 44
        Material.background: Material.primary
        display: AbstractButton.IconOnly
        icon.source: "qrc:/Nubrela/assets/icons/" + iconName + ".svg"
        icon.color: "white"
        icon.width: 24
        icon.height: 24
        ToolTip.visible: tipShown
        ToolTip.delay: 500
        ToolTip.text: tip
        Accessible.role: Accessible.Button
        Accessible.name: tip
        FocusRing { control: barButton }
    }
}
