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
    // The page made ahead of its navigation, out of sight until then (QmlNavigator.preparePage).
    property Item preparedPage: null
    property QtObject preparedPageState: null
    property bool makingPreparedPage: false

    function viewOf(screen) {
        const prepared = preparedViews[screen]
        return prepared && prepared.status === Component.Ready ? prepared : navigator.viewUrl(screen)
    }
    function componentOf(screen) {
        if (!preparedViews[screen])
            preparedViews[screen] = Qt.createComponent(navigator.viewUrl(screen))
        return preparedViews[screen]
    }
    function makePage(screen, state) {
        if (preparedPage && preparedPageState === state) {
            const page = preparedPage
            preparedPage = null
            preparedPageState = null
            // The stack sizes only the pages whose size nobody set.
            page.width = undefined
            page.height = undefined
            return { item: page, properties: {} }
        }
        return { item: viewOf(screen), properties: { state: state, texts: stack.texts } }
    }
    function discardPreparedPage() {
        const page = preparedPage
        preparedPage = null
        preparedPageState = null
        if (page)
            page.destroy()
    }

    // Holds the page made ahead at the stack's size, so that its lists make the rows the stack will
    // show, and takes it back when the stack lets it go: a page the stack did not make, it does
    // not destroy either.
    Item {
        id: preparedHolder
        visible: false
        width: stack.width
        height: stack.height
        onChildrenChanged: {
            if (stack.makingPreparedPage)
                return
            for (const child of children) {
                if (child !== stack.preparedPage)
                    child.destroy()
            }
        }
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
            stack.componentOf(screen)
        }
        function onPreparePageRequested(screen, state) {
            stack.discardPreparedPage()
            const component = stack.componentOf(screen)
            if (component.status !== Component.Ready)
                return // made at its navigation, as any other page
            stack.makingPreparedPage = true
            const page = component.createObject(preparedHolder, {
                state: state, texts: stack.texts, width: stack.width, height: stack.height })
            stack.preparedPage = page
            stack.makingPreparedPage = false
            if (!page)
                return
            stack.preparedPageState = state
            stack.navigator.adopt(page, state)
        }
        function onDiscardPreparedPageRequested() {
            stack.discardPreparedPage()
        }
        function onPopRequested(state) {
            if (stack.depth > 1 && stack.currentItem && stack.currentItem.state === state)
                stack.pop()
        }
    }
}
