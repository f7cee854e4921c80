import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Nubrela.Common
import Nubrela.Console

// The main window's navigation alone: the console is pushed over a blank page, as over the home
// screen, and popping it brings that page back.
ApplicationWindow {
    id: window
    required property QmlNavigator navigator
    required property QmlTexts texts
    width: 1024
    height: 700
    visible: true
    Material.primary: Material.Blue

    Connections {
        target: window.navigator
        function onPushRequested(screen, state) {
            stack.push(window.navigator.viewUrl(screen), {state: state, texts: window.texts})
            window.navigator.adopt(stack.currentItem, state)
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
        initialItem: Item { objectName: "underneath" }
    }
}
