import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Nubrela.Common
import Nubrela.Lock

// The product's image, version and legal lines while start-up decides the way in; the biometric
// failure and an unreadable store are reported here with the operator's choices.
Page {
    id: page

    required property SplashScreenState state
    required property QmlTexts texts

    objectName: "splashScreen"

    // Its first frame lets the way in be prepared behind it.
    readonly property var shownIn: Window.window
    onShownInChanged: if (shownIn) state.attachWindow(shownIn)
    Component.onCompleted: if (shownIn) state.attachWindow(shownIn)

    readonly property string problemText: {
        switch (state.loadProblem) {
        case SplashScreenState.ConfigurationsUnreadable: return texts.configs_unreadable_message
        case SplashScreenState.ConfigurationsUnavailable: return texts.configs_store_unavailable_message
        case SplashScreenState.KeepAsideFailed: return texts.configs_keep_aside_failed_message
        case SplashScreenState.PinUnavailable: return texts.pin_store_unavailable_message
        default: return ""
        }
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(page.width - 48, 520)
        spacing: 8

        Image {
            objectName: "splashImage"
            source: "qrc:/Nubrela/assets/icons/nubrela.svg"
            sourceSize.width: 400 // sharp on a display with twice the pixels
            sourceSize.height: 400
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 200
            Layout.preferredHeight: 200 * (implicitWidth > 0 ? implicitHeight / implicitWidth : 1)
            fillMode: Image.PreserveAspectFit
            Accessible.name: page.texts.app_name
        }
        Label {
            objectName: "versionLine"
            text: page.state.versionText
            visible: text !== ""
            font.pixelSize: 12
            color: Material.hintTextColor
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            objectName: "deviceLine"
            text: page.state.deviceText
            visible: text !== ""
            font.pixelSize: 12
            color: Material.hintTextColor
            horizontalAlignment: Text.AlignHCenter
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            text: page.texts.app_name
            font.pixelSize: 32
            font.bold: true
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
        }
        Repeater {
            model: [page.texts.copyright, page.texts.all_rights_reserved, page.texts.website]
            Label {
                required property string modelData
                text: modelData
                horizontalAlignment: Text.AlignHCenter
                Layout.alignment: Qt.AlignHCenter
            }
        }
        BusyIndicator {
            objectName: "startupProgress"
            running: page.state.isRunning
            visible: running
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 16
        }

        // fprintd shows nothing itself: the reason and what the reader expects are shown here.
        Label {
            objectName: "biometricReasonText"
            visible: page.state.biometricPending
            text: page.texts.biometric_login_reason
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
        Label {
            objectName: "biometricPromptText"
            visible: page.state.biometricPending && text !== ""
            text: page.state.biometricPromptText
            font.bold: true
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
        Button {
            objectName: "biometricCancelButton"
            visible: page.state.biometricPending
            text: page.texts.cancel
            flat: true
            Accessible.name: text
            Layout.alignment: Qt.AlignHCenter
            onClicked: page.state.cancelBiometric()
        }

        Label {
            objectName: "biometricFailedText"
            visible: page.state.biometricFailed
            text: page.texts.biometric_auth_failed
            color: Material.color(Material.Red)
            horizontalAlignment: Text.AlignHCenter
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 16
        }
        Label {
            objectName: "loadProblemText"
            visible: page.problemText !== ""
            text: page.problemText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
            Layout.topMargin: 16
        }
        RowLayout {
            visible: page.state.biometricFailed || page.problemText !== ""
            Layout.alignment: Qt.AlignHCenter
            spacing: 12
            Button {
                objectName: "retryButton"
                text: page.texts.retry
                highlighted: true
                enabled: !page.state.isRunning
                Accessible.name: text
                onClicked: page.state.retry()
            }
            Button {
                objectName: "continueEmptyButton"
                visible: page.state.loadProblem === SplashScreenState.ConfigurationsUnreadable
                text: page.texts.continue_with_empty_list
                enabled: !page.state.isRunning
                Accessible.name: text
                onClicked: page.state.continueWithEmptyList()
            }
        }
    }
}
