import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
// Loaded with the window, so the first console does not wait for the browser's QML types.
import QtWebEngine
import Nubrela
import Nubrela.Common
import Nubrela.Dialogs

ApplicationWindow {
    id: window

    required property AppRoot app
    property bool prefersDark: false

    title: "Nubrela"
    visible: false
    width: 1280
    height: 720
    Material.theme: prefersDark ? Material.Dark : Material.Light
    Material.primary: Material.Blue
    Material.accent: Material.Blue

    NavigationStack {
        id: stack
        objectName: "navigationStack"
        anchors.fill: parent
        focus: true
        navigator: window.app.navigator
        texts: window.app.texts
    }

    DialogHost {
        anchors.fill: parent
        presenter: window.app.dialogs
        texts: window.app.texts
    }

    NoticeBar {
        id: notice
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 96
    }
    Connections {
        target: window.app.dialogs
        function onNoticeRequested(text, durationMs) { notice.show(text, durationMs) }
    }

    EnterPressesButtons { window: window }

    Component.onCompleted: app.start()
}
