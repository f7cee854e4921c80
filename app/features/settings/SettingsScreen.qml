import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Nubrela.Common
import Nubrela.Settings
import Nubrela.ControlRoom

// Every option of the application, one row each; each change shows at once.
Page {
    id: page

    required property SettingsScreenState state
    required property QmlTexts texts

    // Both drop-downs line up; a system name is cut to 180 logical pixels inside it.
    readonly property int dropDownWidth: 250
    readonly property int systemNameWidth: 180

    objectName: "settingsScreen"
    title: texts.settings

    // The first choice has the keyboard on open; Escape leaves as the back button does.
    Component.onCompleted: languageChoice.forceActiveFocus()
    Keys.onEscapePressed: page.state.back()

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            anchors.rightMargin: 16
            spacing: 4
            BackButton {
                id: backButton
                text: page.texts.back
                onClicked: page.state.back()
            }
            Label {
                objectName: "settingsTitle"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: page.texts.settings
                font.bold: true
                font.pixelSize: TextScale.titleSize
                maximumLineCount: 1
                elide: Text.ElideRight
                color: page.Material.toolTextColor
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    FocusInView { flickable: scroller.contentItem as Flickable }

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: Math.min(scroller.availableWidth, 720)
            x: (scroller.availableWidth - width) / 2
            spacing: 0

            SettingsRow {
                Layout.fillWidth: true
                title: page.texts.language
                SettingsChoiceBox {
                    id: languageChoice
                    objectName: "languageChoice"
                    model: Array.from(page.state.languageChoices).map(code => ({ code: code, name: page.texts["language_" + code] }))
                    valueRole: "code"
                    width: page.dropDownWidth
                    shownValue: page.state.languageCode
                    Accessible.name: page.texts.language
                    onActivated: (index) => page.state.setLanguage(valueAt(index))
                }
            }
            SettingsRow {
                Layout.fillWidth: true
                title: page.texts.monitoring_systems
                secondary: page.texts.monitoring_systems_help
                responds: page.state.prefsLoaded
                Switch {
                    objectName: "monitoringSwitch"
                    Accessible.name: page.texts.monitoring_systems
                    checked: page.state.homeMonitoringEnabled
                    onToggled: page.state.setHomeMonitoringEnabled(checked)
                }
            }
            SettingsRow {
                Layout.fillWidth: true
                title: page.texts.unread_reminder
                secondary: page.texts.unread_reminder_help
                responds: page.state.prefsLoaded
                SettingsChoiceBox {
                    id: reminderChoice
                    objectName: "unreadReminderChoice"
                    model: Array.from(page.state.unreadReminderChoices).map(minutes => ({ minutes: minutes, name: page.reminderName(minutes) }))
                    valueRole: "minutes"
                    width: page.dropDownWidth
                    shownValue: page.state.unreadReminderMinutes
                    Accessible.name: page.texts.unread_reminder
                    onActivated: (index) => page.state.setUnreadReminderMinutes(valueAt(index))
                }
            }
            SettingsRow {
                Layout.fillWidth: true
                visible: page.state.alertHistoryAvailable
                title: page.texts.keep_history
                secondary: page.texts.keep_history_help
                responds: page.state.prefsLoaded
                SettingsChoiceBox {
                    objectName: "keepHistoryChoice"
                    model: Array.from(page.state.alertHistoryKeepChoices).map(days => ({ days: days, name: page.keepHistoryName(days) }))
                    valueRole: "days"
                    width: page.dropDownWidth
                    shownValue: page.state.alertHistoryKeepDays
                    Accessible.name: page.texts.keep_history
                    onActivated: (index) => page.state.setAlertHistoryKeepDays(valueAt(index))
                }
            }
            SettingsRow {
                Layout.fillWidth: true
                title: page.texts.web_auto_hide_controls
                responds: page.state.prefsLoaded
                Switch {
                    objectName: "autoHideControlsSwitch"
                    Accessible.name: page.texts.web_auto_hide_controls
                    checked: page.state.autoHideWebControls
                    onToggled: page.state.setAutoHideWebControls(checked)
                }
            }
            SettingsRow {
                Layout.fillWidth: true
                title: page.texts.auto_direct_access
                responds: page.state.prefsLoaded
                Switch {
                    objectName: "autoDirectSwitch"
                    Accessible.name: page.texts.auto_direct_access
                    checked: page.state.autoDirectAccessEnabled
                    onToggled: page.state.setAutoDirectAccessEnabled(checked)
                }
            }
            SettingsRow {
                Layout.fillWidth: true
                title: page.texts.auto_direct_system
                dimmed: page.state.autoDirectSystemRowDimmed
                responds: page.state.autoDirectSystemRowResponds
                ComboBox {
                    id: systemChoice
                    objectName: "autoDirectSystemChoice"
                    model: page.state.configOptions
                    textRole: "name"
                    valueRole: "id"
                    currentIndex: page.state.autoDirectIndex
                    width: page.dropDownWidth
                    Accessible.name: page.texts.auto_direct_system
                    contentItem: Item {
                        Label {
                            objectName: "autoDirectSystemName"
                            x: 12
                            width: page.systemNameWidth
                            height: parent.height
                            text: systemChoice.displayText
                            font.pixelSize: TextScale.bodySize
                            elide: Text.ElideRight
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                    delegate: ItemDelegate {
                        id: systemOption
                        required property var modelData
                        width: ListView.view.width
                        highlighted: ListView.isCurrentItem
                        contentItem: Label {
                            text: systemOption.modelData.name
                            font.pixelSize: TextScale.bodySize
                            elide: Text.ElideRight
                        }
                    }
                    onActivated: (index) => page.state.setAutoDirectConfigId(valueAt(index))
                }
            }
            SettingsRow {
                Layout.fillWidth: true
                title: page.texts.biometric_login
                secondary: page.state.biometricAvailable ? page.texts.biometric_login_help
                                                         : page.texts.biometric_unavailable
                dimmed: !page.state.biometricAvailable
                responds: page.state.biometricAvailable && page.state.prefsLoaded
                Switch {
                    objectName: "biometricSwitch"
                    Accessible.name: page.texts.biometric_login
                    checked: page.state.biometricAvailable && page.state.biometricLoginEnabled
                    onToggled: page.state.setBiometricLoginEnabled(checked)
                }
            }
            SettingsRow {
                Layout.fillWidth: true
                title: page.texts.keep_watching
                secondary: page.state.keepWatchingAvailable ? page.texts.keep_watching_help
                                                            : page.texts.keep_watching_unavailable
                dimmed: !page.state.keepWatchingAvailable
                responds: page.state.keepWatchingAvailable && page.state.prefsLoaded
                Switch {
                    objectName: "keepWatchingSwitch"
                    Accessible.name: page.texts.keep_watching
                    checked: page.state.keepWatchingAvailable && page.state.keepWatchingEnabled
                    onToggled: page.state.setKeepWatching(checked)
                }
            }
            SettingsRow {
                Layout.fillWidth: true
                title: page.texts.start_at_login
                dimmed: !page.state.startAtLoginAvailable
                responds: page.state.startAtLoginAvailable && page.state.prefsLoaded
                Switch {
                    id: startAtLoginSwitch
                    objectName: "startAtLoginSwitch"
                    Accessible.name: page.texts.start_at_login
                    checked: page.state.startAtLoginEnabled
                    onToggled: {
                        page.state.setStartAtLogin(checked)
                        // The entry decides: a failed write leaves the switch where it was.
                        checked = Qt.binding(() => page.state.startAtLoginEnabled)
                    }
                }
            }
            SettingsRow {
                Layout.fillWidth: true
                title: page.texts.access_pin
                Switch {
                    objectName: "accessPinSwitch"
                    Accessible.name: page.texts.access_pin
                    checked: page.state.hasPin
                    onToggled: page.state.setAccessPinEnabled(checked)
                }
            }
            ControlRoomSection {
                Layout.fillWidth: true
                room: page.state.controlRoom
                texts: page.texts
            }
        }
    }

    // 0 is off.
    function reminderName(minutes) {
        return minutes > 0 ? page.texts.unread_reminder_every.arg(minutes) : page.texts.unread_reminder_off
    }
    // 0 is forever; a whole year is named as one.
    function keepHistoryName(days) {
        if (days === 0)
            return page.texts.keep_history_forever
        return days === 365 ? page.texts.keep_history_year : page.texts.keep_history_days.arg(days)
    }
}
