import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Nubrela.Common
import Nubrela.Form

// The form of one system: fifteen controls from top to bottom, checked against the unit on save.
// It opens with the keyboard in the name field; Escape leaves as the back button does.
Page {
    id: page

    required property ConfigFormScreenState state
    required property QmlTexts texts

    readonly property int noSuggestions: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase

    // The text under a field whose rule fails: "Required", or what the field must hold.
    function requiredText(field) {
        return page.state.fieldProblems[field] ?? ""
    }

    objectName: "configFormScreen"
    title: state.editing ? texts.edit_config : texts.new_config

    Connections {
        target: page.state
        function onFocusReleaseRequested() { page.forceActiveFocus() }
    }
    Component.onCompleted: nameField.field.forceActiveFocus()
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
                id: titleLabel
                objectName: "formTitle"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: page.title
                font.bold: true
                font.pixelSize: page.state.adaptiveFontSize(20, width)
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
            id: form
            width: Math.min(scroller.availableWidth - 32, 640)
            x: (scroller.availableWidth - width) / 2
            spacing: 12

            Item { implicitHeight: 8 }

            FormTextField {
                id: nameField
                Layout.fillWidth: true
                field.objectName: "nameField"
                label: page.texts.config_name
                field.text: page.state.name
                field.inputMethodHints: page.noSuggestions
                errorText: page.requiredText("name")
                onEdited: (text) => page.state.name = text
                onAccepted: page.state.save()
            }
            FormTextField {
                Layout.fillWidth: true
                field.objectName: "urlField"
                label: page.texts.url
                field.text: page.state.url
                field.inputMethodHints: page.noSuggestions | Qt.ImhUrlCharactersOnly
                errorText: page.requiredText("url")
                onEdited: (text) => page.state.url = text
                onAccepted: page.state.save()
            }
            FormTextField {
                Layout.fillWidth: true
                field.objectName: "portField"
                label: page.texts.port
                field.text: page.state.port
                field.inputMethodHints: Qt.ImhDigitsOnly
                errorText: page.requiredText("port")
                onEdited: (text) => page.state.port = text
                onAccepted: page.state.save()
            }
            FormTextField {
                Layout.fillWidth: true
                field.objectName: "usernameField"
                label: page.texts.username
                field.text: page.state.username
                field.inputMethodHints: page.noSuggestions
                errorText: page.requiredText("username")
                onEdited: (text) => page.state.username = text
                onAccepted: page.state.save()
            }
            FormTextField {
                Layout.fillWidth: true
                field.objectName: "passwordField"
                label: page.texts.password
                field.text: page.state.password
                field.inputMethodHints: page.noSuggestions | Qt.ImhSensitiveData
                secret: true
                hidden: page.state.passwordHidden
                showText: page.texts.show_password
                hideText: page.texts.hide_password
                toggleObjectName: "passwordVisibilityButton"
                errorText: page.requiredText("password")
                onEdited: (text) => page.state.password = text
                onAccepted: page.state.save()
                onVisibilityToggled: page.state.passwordHidden = !page.state.passwordHidden
            }
            FormSwitchRow {
                Layout.fillWidth: true
                control.objectName: "httpsSwitch"
                title: page.texts.enable_https
                subtitle: page.texts.enable_https_subtitle
                control.checked: page.state.useHttps
                control.enabled: !page.state.saving
                onToggled: (on) => page.state.useHttps = on
            }
            FormSwitchRow {
                Layout.fillWidth: true
                control.objectName: "webServerAuthSwitch"
                title: page.texts.enable_web_server_auth
                subtitle: page.texts.enable_web_server_auth_subtitle
                control.checked: page.state.enableWebServerAuth
                control.enabled: !page.state.saving
                onToggled: (on) => page.state.enableWebServerAuth = on
            }
            FormTextField {
                Layout.fillWidth: true
                visible: page.state.enableWebServerAuth
                field.objectName: "webServerUsernameField"
                label: page.texts.web_server_username
                field.text: page.state.webServerUsername
                field.inputMethodHints: page.noSuggestions
                errorText: page.requiredText("webServerUsername")
                onEdited: (text) => page.state.webServerUsername = text
                onAccepted: page.state.save()
            }
            FormTextField {
                Layout.fillWidth: true
                visible: page.state.enableWebServerAuth
                field.objectName: "webServerPasswordField"
                label: page.texts.web_server_password
                field.text: page.state.webServerPassword
                field.inputMethodHints: page.noSuggestions | Qt.ImhSensitiveData
                secret: true
                hidden: page.state.webServerPasswordHidden
                showText: page.texts.show_password
                hideText: page.texts.hide_password
                toggleObjectName: "webServerPasswordVisibilityButton"
                errorText: page.requiredText("webServerPassword")
                onEdited: (text) => page.state.webServerPassword = text
                onAccepted: page.state.save()
                onVisibilityToggled: page.state.webServerPasswordHidden = !page.state.webServerPasswordHidden
            }
            FormSwitchRow {
                Layout.fillWidth: true
                control.objectName: "alertNotificationsSwitch"
                title: page.texts.enable_alert_notifications
                subtitle: page.texts.enable_alert_notifications_subtitle
                control.checked: page.state.enableAlertNotifications
                control.enabled: !page.state.saving
                onToggled: (on) => page.state.enableAlertNotifications = on
            }
            FormSwitchRow {
                Layout.fillWidth: true
                control.objectName: "mobileUiSwitch"
                title: page.texts.ui_mode
                subtitle: page.texts.ui_mode_subtitle
                control.checked: page.state.useMobileUI
                control.enabled: !page.state.saving
                onToggled: (on) => page.state.useMobileUI = on
            }
            FormSwitchRow {
                Layout.fillWidth: true
                control.objectName: "visualeSwitch"
                title: page.texts.enable_visuale
                subtitle: page.texts.enable_visuale_subtitle
                control.checked: page.state.enableVisuale
                control.enabled: !page.state.saving
                onToggled: (on) => page.state.enableVisuale = on
            }
            FormTextField {
                Layout.fillWidth: true
                visible: page.state.enableVisuale
                field.objectName: "visualeField"
                label: page.texts.visuale
                field.text: page.state.visuale
                field.inputMethodHints: Qt.ImhDigitsOnly
                errorText: page.requiredText("visuale")
                onEdited: (text) => page.state.visuale = text
                onAccepted: page.state.save()
            }

            Button {
                id: saveButton
                objectName: "saveConfigurationButton"
                Layout.fillWidth: true
                Layout.topMargin: 8
                highlighted: true
                enabled: !page.state.saving
                Accessible.name: page.state.saving ? page.texts.checking_configuration : page.texts.save
                readonly property real labelSize: page.state.adaptiveFontSize(18, availableWidth)
                contentItem: RowLayout {
                    spacing: 8
                    Item { Layout.fillWidth: true }
                    BusyIndicator {
                        objectName: "savingIndicator"
                        visible: page.state.saving
                        running: visible
                        Layout.preferredWidth: 20
                        Layout.preferredHeight: 20
                        padding: 0
                    }
                    Label {
                        objectName: "saveButtonLabel"
                        Layout.maximumWidth: saveButton.availableWidth - (page.state.saving ? 28 : 0)
                        text: page.state.saving ? page.texts.checking_configuration : page.texts.save
                        font.pixelSize: saveButton.labelSize
                        font.capitalization: Font.MixedCase
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        color: saveButton.enabled ? saveButton.Material.primaryHighlightedTextColor
                                                  : saveButton.Material.hintTextColor
                    }
                    Item { Layout.fillWidth: true }
                }
                onClicked: page.state.save()
            }

            Item { implicitHeight: 24 }
        }
    }
}
