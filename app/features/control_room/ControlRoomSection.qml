import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Nubrela.Common
import Nubrela.ControlRoom

// The settings' "Control room" section: following a room's watcher through an MQTT broker. Text
// fields are taken when editing ends; the password field never shows what is stored.
ColumnLayout {
    id: section

    required property ControlRoomSettingsState room
    required property QmlTexts texts
    readonly property int fieldWidth: 250

    spacing: 0

    Label {
        objectName: "controlRoomTitle"
        Layout.fillWidth: true
        Layout.topMargin: 16
        leftPadding: 16
        text: section.texts.control_room
        font.bold: true
        font.pixelSize: TextScale.headingSize
    }
    SettingsRow {
        Layout.fillWidth: true
        title: section.texts.control_room_enabled
        secondary: section.texts.control_room_help
        Switch {
            objectName: "controlRoomSwitch"
            Accessible.name: section.texts.control_room_enabled
            checked: section.room.enabled
            onToggled: section.room.setEnabled(checked)
        }
    }
    SettingsRow {
        Layout.fillWidth: true
        title: section.texts.control_room_host
        secondary: section.texts.control_room_host_help
        // One broker per line: the brokers of one room joined by a bridge, tried in order.
        TextArea {
            objectName: "controlRoomHost"
            width: section.fieldWidth
            Accessible.name: section.texts.control_room_host
            text: section.room.host
            wrapMode: TextEdit.NoWrap
            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhUrlCharactersOnly
            // Enter starts the next address; Tab moves on, as in every other field, instead of
            // typing a tab the address cannot hold.
            Keys.onTabPressed: (event) => {
                nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                event.accepted = true
            }
            Keys.onBacktabPressed: (event) => {
                nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                event.accepted = true
            }
            onEditingFinished: section.room.setHost(text)
        }
    }
    SettingsRow {
        Layout.fillWidth: true
        title: section.texts.control_room_port
        TextField {
            objectName: "controlRoomPort"
            width: section.fieldWidth
            Accessible.name: section.texts.control_room_port
            text: section.room.port
            validator: IntValidator { bottom: 1; top: 65535 }
            inputMethodHints: Qt.ImhDigitsOnly
            onEditingFinished: section.room.setPort(text)
        }
    }
    SettingsRow {
        Layout.fillWidth: true
        title: section.texts.control_room_tls
        Switch {
            objectName: "controlRoomTls"
            Accessible.name: section.texts.control_room_tls
            checked: section.room.tls
            onToggled: section.room.setTls(checked)
        }
    }
    SettingsRow {
        Layout.fillWidth: true
        title: section.texts.control_room_ca_file
        dimmed: !section.room.tls
        TextField {
            objectName: "controlRoomCaFile"
            width: section.fieldWidth
            Accessible.name: section.texts.control_room_ca_file
            text: section.room.caFile
            onEditingFinished: section.room.setCaFile(text)
        }
    }
    SettingsRow {
        Layout.fillWidth: true
        title: section.texts.control_room_user
        TextField {
            objectName: "controlRoomUser"
            width: section.fieldWidth
            Accessible.name: section.texts.control_room_user
            text: section.room.user
            inputMethodHints: Qt.ImhNoAutoUppercase
            onEditingFinished: section.room.setUser(text)
        }
    }
    SettingsRow {
        Layout.fillWidth: true
        title: section.texts.control_room_password
        secondary: section.room.passwordStored ? section.texts.control_room_password_stored : ""
        TextField {
            objectName: "controlRoomPassword"
            width: section.fieldWidth
            Accessible.name: section.texts.control_room_password
            readonly property string secretFieldName: section.texts.control_room_password // a password field
            echoMode: TextInput.Password
            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            onEditingFinished: {
                if (text.length > 0) {
                    section.room.setPassword(text)
                    text = ""
                }
            }
        }
    }
    SettingsRow {
        Layout.fillWidth: true
        title: section.texts.control_room_name
        TextField {
            objectName: "controlRoomName"
            width: section.fieldWidth
            Accessible.name: section.texts.control_room_name
            text: section.room.roomName
            onEditingFinished: section.room.setRoomName(text)
        }
    }
    SettingsRow {
        Layout.fillWidth: true
        title: section.texts.control_room_fallback
        secondary: section.texts.control_room_fallback_help
        Switch {
            objectName: "controlRoomFallback"
            Accessible.name: section.texts.control_room_fallback
            checked: section.room.fallback
            onToggled: section.room.setFallback(checked)
        }
    }
}
