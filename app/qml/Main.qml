import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

ApplicationWindow {
    id: window

    property bool prefersDark: false

    title: "Nubrela"
    visible: false
    width: 1280
    height: 720
    Material.theme: prefersDark ? Material.Dark : Material.Light
    Material.accent: Material.Blue
    Material.primary: Material.Blue

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: Page {
            Image {
                anchors.centerIn: parent
                source: "qrc:/Nubrela/assets/images/splash.png"
                width: 200
                fillMode: Image.PreserveAspectFit
            }
        }
    }
}
