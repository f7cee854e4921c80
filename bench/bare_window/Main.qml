import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

ApplicationWindow {
    title: "Bare"
    visible: false
    width: 1280
    height: 720
    StackView {
        anchors.fill: parent
        initialItem: Page {
            Label { anchors.centerIn: parent; text: "Bare window" }
        }
    }
}
