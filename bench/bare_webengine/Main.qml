import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtWebEngine

// One browser view and nothing else, made when asked and dropped again. Its profile is of the kind
// the program's console uses: named, with its storage on disk (the default one keeps nothing).
ApplicationWindow {
    id: window
    required property QtObject driver
    property url pageUrl
    property bool pageOpen: false

    title: "Bare WebEngine"
    visible: false
    width: 1280
    height: 720

    WebEngineProfile {
        id: diskProfile
        storageName: "bare-console"
    }

    Loader {
        anchors.fill: parent
        active: window.pageOpen
        sourceComponent: WebEngineView {
            profile: diskProfile
            url: window.pageUrl
            onLoadingChanged: (info) => {
                if (info.status === WebEngineLoadingInfo.LoadSucceededStatus)
                    window.driver.loaded()
            }
        }
    }
}
