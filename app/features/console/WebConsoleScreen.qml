import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtWebEngine
import QtWebChannel
import Nubrela.Common
import Nubrela.Console

// The web console of one system. The state decides everything; this page draws the bar, the
// browser area with its progress bar and error panels, and forwards the browser's events.
Page {
    id: page
    objectName: "webConsolePage"

    required property WebConsoleScreenState state
    required property QmlTexts texts

    readonly property WebViewControls controls: state.controls
    readonly property bool autoHide: controls.autoHideEnabled
    readonly property int systemInsetTop: 0 // a desktop window has no system inset above its content
    readonly property int slidingBarHeight: state.barHeight + systemInsetTop
    property var browser: null

    padding: 0
    Component.onCompleted: state.shown()

    // A back request of the navigation system never leaves the console directly: it logs out first.
    // Named keys only: the platform's standard Back is Backspace on some systems, and a Backspace
    // outside a text field must not log out.
    Shortcut {
        objectName: "backShortcut"
        sequences: ["Escape", "Alt+Left"]
        context: Qt.WindowShortcut
        enabled: page.StackView.status === StackView.Active
        onActivated: page.state.logoutAndClose()
    }

    component BarButton: ToolButton {
        required property string iconName
        required property string tip
        display: AbstractButton.IconOnly
        icon.source: "qrc:/Nubrela/assets/icons/" + iconName + ".svg"
        icon.width: 20
        icon.height: 20
        padding: 0
        implicitWidth: 36
        implicitHeight: 36
        Accessible.name: tip
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: tip
        onPressed: page.controls.barPressed() // a press on the bar, as on its empty part
    }

    // The bar knows the page only through what it is given.
    component ControlBar: Rectangle {
        id: bar
        required property WebConsoleScreenState state
        required property QmlTexts texts
        property int insetTop: 0
        color: Material.background
        Row {
            id: leftSide
            anchors.left: parent.left
            anchors.leftMargin: 4
            y: bar.insetTop
            height: bar.state.barHeight
            BarButton {
                objectName: "exitButton"
                iconName: "close"
                tip: bar.texts.web_exit
                onClicked: bar.state.logoutAndClose()
            }
        }
        Label {
            objectName: "barTitle"
            anchors.left: leftSide.right
            anchors.right: rightSide.left
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            y: bar.insetTop
            height: bar.state.barHeight
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignHCenter
            text: bar.state.name
            font.pixelSize: 14
            font.weight: Font.Medium
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Row {
            id: rightSide
            anchors.right: parent.right
            anchors.rightMargin: 4
            y: bar.insetTop
            height: bar.state.barHeight
            BarButton {
                objectName: "backButton"
                iconName: "back"
                tip: bar.texts.web_back
                onClicked: bar.state.goBack()
            }
            BarButton {
                objectName: "reloadButton"
                iconName: "reload"
                tip: bar.texts.web_reload
                onClicked: bar.state.reload()
            }
            BarButton {
                objectName: "homeButton"
                iconName: "home"
                tip: bar.texts.web_home
                onClicked: bar.state.goHome()
            }
        }
    }

    component ErrorPanel: Rectangle {
        id: panel
        property string title
        property string message
        signal retry()
        color: Material.background
        Column {
            anchors.centerIn: parent
            width: Math.min(520, panel.width - 48)
            spacing: 16
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "\u26d4"
                font.pixelSize: 48
                Accessible.ignored: true
            }
            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: panel.title
                font.pixelSize: 22
            }
            Label {
                objectName: "errorMessage"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: panel.message
            }
            Button {
                objectName: "retryButton"
                anchors.horizontalCenter: parent.horizontalCenter
                highlighted: true
                text: "\u27f3  Riprova"
                Accessible.name: "Riprova"
                onClicked: panel.retry()
            }
        }
    }

    ControlBar {
        id: fixedBar
        objectName: "controlBar"
        state: page.state
        texts: page.texts
        visible: !page.autoHide
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: page.autoHide ? 0 : page.state.barHeight

        Rectangle { // where the bar ends and the page begins, on pages as light as the bar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: "#1f000000"
        }
    }

    Item {
        id: browserArea
        objectName: "browserArea"
        anchors.top: page.autoHide ? parent.top : fixedBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        BusyIndicator {
            anchors.centerIn: parent
            running: page.state.isInitializing
            visible: running
        }

        Loader {
            id: viewLoader
            anchors.fill: parent
            active: page.state.environmentReady
            sourceComponent: WebEngineView {
                id: webView
                objectName: "consoleWebView"
                profile: page.state.profile
                webChannel: channel

                WebChannel { id: channel }

                Component.onCompleted: page.browser = page.state.attachView(webView, channel)
                onLoadingChanged: (info) => {
                    if (page.browser)
                        page.browser.loadingChanged(info.status, info.errorDomain, info.errorCode, info.errorString)
                }
                onLoadProgressChanged: if (page.browser) page.browser.loadProgressChanged(loadProgress)
                onNavigationRequested: (request) => {
                    if (page.browser && !page.browser.allowsNavigation(request.url, request.navigationType, request.isMainFrame))
                        request.reject()
                }
                // Not opened: the address is loaded into this same view instead.
                onNewWindowRequested: (request) => { if (page.browser) page.browser.newWindowRequested(request.requestedUrl) }
                onAuthenticationDialogRequested: (request) => {
                    if (page.browser)
                        page.browser.authenticationRequested(request)
                }
                onCertificateError: (error) => {
                    if (page.browser && page.browser.acceptsCertificate(error))
                        error.acceptCertificate()
                    else
                        error.rejectCertificate()
                }
            }
        }

        ProgressBar {
            objectName: "loadProgressBar"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            visible: page.state.environmentReady && page.state.loadProgress < 1.0 && !page.state.hasLoadError
            indeterminate: page.state.loadProgress === 0
            value: page.state.loadProgress
        }

        ErrorPanel {
            objectName: "initErrorPanel"
            anchors.fill: parent
            visible: page.state.hasInitError
            title: "Impossibile avviare WebView2"
            message: page.state.initError
            onRetry: page.state.retryInitialization()
        }

        ErrorPanel {
            objectName: "loadErrorPanel"
            anchors.fill: parent
            visible: page.state.hasLoadError && !page.state.hasInitError
            title: "Pagina non raggiungibile"
            message: page.state.loadError
            onRetry: page.state.reload()
        }
    }

    // The mouse's back button runs the same exit as the bar; every other button reaches the page.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onPressed: (mouse) => { mouse.accepted = true; page.state.logoutAndClose() }
    }

    // Auto-hide: the bar slides over the browser, and a pull handle shows or hides it.
    ControlBar {
        id: slidingBar
        objectName: "slidingControlBar"
        state: page.state
        texts: page.texts
        visible: page.autoHide
        insetTop: page.systemInsetTop
        anchors.left: parent.left
        anchors.right: parent.right
        height: page.slidingBarHeight
        y: page.controls.controlsVisible ? 0 : -height
        z: 2
        Behavior on y { NumberAnimation { duration: page.state.slideDurationMs; easing.type: Easing.OutCubic } }

        Rectangle { // the shadow under the raised bar
            anchors.top: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            height: 4
            gradient: Gradient {
                GradientStop { position: 0.0; color: "#40000000" }
                GradientStop { position: 1.0; color: "#00000000" }
            }
        }
        TapHandler {
            gesturePolicy: TapHandler.WithinBounds
            grabPermissions: PointerHandler.TakeOverForbidden
            onPressedChanged: if (pressed) page.controls.barPressed()
        }
    }

    Item {
        id: pullHandle
        objectName: "pullHandle"
        visible: page.autoHide
        z: 3
        anchors.left: parent.left
        anchors.right: parent.right
        height: 18
        y: Math.max(0, Math.min((page.controls.controlsVisible ? page.slidingBarHeight : 30 + page.systemInsetTop)
                                + page.controls.handlePullOffset, page.slidingBarHeight + 70))
        Behavior on y {
            enabled: !page.controls.isDraggingHandle
            NumberAnimation { duration: page.state.slideDurationMs; easing.type: Easing.OutCubic }
        }
        Accessible.role: Accessible.Button
        Accessible.name: "\u2195"

        Item {
            width: 72
            height: 18
            anchors.horizontalCenter: parent.horizontalCenter
            Rectangle {
                objectName: "pullGrip"
                width: 44
                height: 6
                radius: 3
                y: 2
                anchors.horizontalCenter: parent.horizontalCenter
                color: "#73000000"
            }
        }

        MouseArea {
            id: handleArea
            anchors.fill: parent
            preventStealing: true
            property real lastY: 0
            property real pressY: 0
            property bool dragging: false
            function sceneY(mouse) { return mapToItem(page, mouse.x, mouse.y).y }
            onPressed: (mouse) => { pressY = lastY = sceneY(mouse); dragging = false }
            onPositionChanged: (mouse) => {
                const y = sceneY(mouse)
                if (!dragging && Math.abs(y - pressY) >= Qt.styleHints.startDragDistance) {
                    dragging = true
                    page.controls.handleDragStarted()
                    lastY = pressY
                }
                if (dragging) {
                    page.controls.handleDragMoved(y - lastY)
                    lastY = y
                }
            }
            onReleased: {
                if (dragging) page.controls.handleDragEnded()
                else page.controls.handleTapped()
                dragging = false
            }
            onCanceled: {
                if (dragging) page.controls.handleDragEnded()
                dragging = false
            }
        }
    }
}
