import QtQuick
import Nubrela.Common
import QtQuick.Controls

// The main window's navigation stack: the screens' navigator asks, this stack does. Each page gets
// its state and the translations; the state lives exactly as long as its page.
StackView {
    id: stack

    required property QmlNavigator navigator
    required property QtObject texts
    // The views made ready ahead of their first push, by screen, kept for every later push.
    property var preparedViews: ({})

    function viewOf(screen) {
        const prepared = preparedViews[screen]
        return prepared && prepared.status === Component.Ready ? prepared : navigator.viewUrl(screen)
    }
    function makePage(screen, state) {
        return { item: viewOf(screen), properties: { state: state, texts: stack.texts } }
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
        // Read and compiled now, with the modules it imports, instead of at its push.
        function onPrepareViewRequested(screen) {
            if (!stack.preparedViews[screen])
                stack.preparedViews[screen] = Qt.createComponent(stack.navigator.viewUrl(screen))
        }
        function onPopRequested(state) {
            if (stack.depth > 1 && stack.currentItem && stack.currentItem.state === state)
                stack.pop()
        }
    }
}
