import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtWebEngine

// One browser view with the default profile and nothing else, made when asked and dropped again.
ApplicationWindow {
    id: window
    required property QtObject driver
    property url pageUrl
    property bool pageOpen: false

    title: "Bare WebEngine"
    visible: false
    width: 1280
    height: 720

    Loader {
        anchors.fill: parent
        active: window.pageOpen
        sourceComponent: WebEngineView {
            url: window.pageUrl
            onLoadingChanged: (info) => {
                if (info.status === WebEngineLoadingInfo.LoadSucceededStatus)
                    window.driver.loaded()
            }
        }
    }
}
