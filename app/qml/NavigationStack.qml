import QtQuick
import QtQuick.Controls
import Nubrela

// The main window's navigation stack: the screens' navigator asks, this stack does. Each page gets
// its state and the translations; the state lives exactly as long as its page.
StackView {
    id: stack

    required property QmlNavigator navigator
    required property QtObject texts

    function makePage(screen, state) {
        return { item: navigator.viewUrl(screen), properties: { state: state, texts: stack.texts } }
    }
    function adoptTop(state) {
        if (currentItem)
            navigator.adopt(currentItem, state)
    }

    Connections {
        target: stack.navigator
        function onPushRequested(screen, state) {
            const page = stack.makePage(screen, state)
            stack.push(page.item, page.properties)
            stack.adoptTop(state)
        }
        function onReplaceRequested(screen, state) {
            const page = stack.makePage(screen, state)
            stack.replace(page.item, page.properties)
            stack.adoptTop(state)
        }
        function onReplaceAllRequested(screen, state) {
            const page = stack.makePage(screen, state)
            stack.clear(StackView.Immediate)
            stack.push(page.item, page.properties, StackView.Immediate)
            stack.adoptTop(state)
        }
        function onPopRequested(state) {
            if (stack.depth > 1 && stack.currentItem && stack.currentItem.state === state)
                stack.pop()
        }
    }
}
