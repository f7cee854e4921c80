import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
// Loaded with the window, so the first console does not wait for the browser's QML types.
import QtWebEngine
import Nubrela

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

    // Each page gets its state and the translations; the state lives exactly as long as its page.
    function makePage(screen, state) {
        return { item: app.navigator.viewUrl(screen), properties: { state: state, texts: app.texts } }
    }
    function adoptTop(state) {
        if (stack.currentItem)
            app.navigator.adopt(stack.currentItem, state)
    }

    Connections {
        target: window.app.navigator
        function onPushRequested(screen, state) {
            const page = window.makePage(screen, state)
            stack.push(page.item, page.properties)
            window.adoptTop(state)
        }
        function onReplaceRequested(screen, state) {
            const page = window.makePage(screen, state)
            stack.replace(page.item, page.properties)
            window.adoptTop(state)
        }
        function onReplaceAllRequested(screen, state) {
            const page = window.makePage(screen, state)
            stack.clear(StackView.Immediate)
            stack.push(page.item, page.properties, StackView.Immediate)
            window.adoptTop(state)
        }
        function onPopRequested(state) {
            if (stack.depth > 1 && stack.currentItem && stack.currentItem.state === state)
                stack.pop()
        }
    }

    StackView {
        id: stack
        objectName: "navigationStack"
        anchors.fill: parent
        focus: true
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

    Component.onCompleted: app.start()
}
