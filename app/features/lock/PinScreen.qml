import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Nubrela.Common
import Nubrela.Lock

// The lock: six dots, the error line, the keypad. The keyboard's digits, Backspace and Escape
// work like the keypad's keys.
Page {
    id: page

    required property PinScreenState state
    required property QmlTexts texts

    // The dot row's sideways offset for a shake progress of 0 to 1 (already eased): four straight
    // segments 0 → -10 → 10 → -10 → 0 with weights 1, 2, 2 and 1.
    function shakeOffset(t) {
        if (t <= 1 / 6) return -10 * (t * 6)
        if (t <= 3 / 6) return -10 + 20 * ((t - 1 / 6) * 3)
        if (t <= 5 / 6) return 10 - 20 * ((t - 3 / 6) * 3)
        return -10 + 10 * ((t - 5 / 6) * 6)
    }

    property real shakeProgress: 0

    objectName: "pinScreen"
    focus: true
    title: texts.enter_pin

    header: ToolBar {
        Label {
            anchors.centerIn: parent
            text: page.texts.enter_pin
            font.pixelSize: 20
            font.bold: true
        }
    }

    NumberAnimation {
        id: shake
        objectName: "shakeAnimation"
        target: page
        property: "shakeProgress"
        from: 0
        to: 1
        duration: page.state.shakeDurationMs
        // The standard ease-in-out curve.
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
        onStopped: page.shakeProgress = 0
    }
    Connections {
        target: page.state
        function onShakeRequested() { shake.restart() }
    }

    Keys.onPressed: (event) => {
        if (event.key >= Qt.Key_0 && event.key <= Qt.Key_9) {
            page.state.onKeyTap(String(event.key - Qt.Key_0))
        } else if (event.key === Qt.Key_Backspace) {
            page.state.onKeyTap("back")
        } else if (event.key === Qt.Key_Escape) {
            page.state.onKeyTap("clear")
        } else {
            return
        }
        event.accepted = true
    }
    // The page takes the keyboard as soon as it is shown.
    Component.onCompleted: forceActiveFocus()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        PinDotRow {
            id: dots
            objectName: "pinDots"
            length: page.state.pinLength
            filledCount: page.state.filledDots
            spacing: 16
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 32
            transform: Translate { x: page.shakeOffset(page.shakeProgress) }
            Accessible.role: Accessible.Indicator
            Accessible.name: page.texts.enter_pin
        }
        Label {
            objectName: "pinError"
            visible: page.state.pinWrong
            text: page.texts.pin_wrong
            color: Material.color(Material.Red)
            horizontalAlignment: Text.AlignHCenter
            Layout.alignment: Qt.AlignHCenter
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            GridLayout {
                anchors.centerIn: parent
                width: Math.min(parent.width, 360)
                columns: 3
                rowSpacing: 12
                columnSpacing: 12
                Repeater {
                    model: ["1", "2", "3", "4", "5", "6", "7", "8", "9"]
                    PinKey {
                        required property string modelData
                        keyName: modelData
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        onTapped: (name) => page.state.onKeyTap(name)
                    }
                }
                PinKey {
                    keyName: "clear"
                    label: "✕"
                    accessibleLabel: page.texts.pin_clear
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    onTapped: (name) => page.state.onKeyTap(name)
                }
                PinKey {
                    keyName: "0"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    onTapped: (name) => page.state.onKeyTap(name)
                }
                PinKey {
                    keyName: "back"
                    label: "⌫"
                    accessibleLabel: page.texts.pin_back
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    onTapped: (name) => page.state.onKeyTap(name)
                }
            }
        }
    }
}
