import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A short message at the bottom of the window, shown for a given time.
Rectangle {
    id: bar

    function show(message, durationMs) {
        label.text = message
        hideTimer.interval = durationMs
        hideTimer.restart()
        visible = true
    }

    objectName: "noticeBar"
    visible: false
    radius: 6
    color: "#323232"
    width: Math.min(label.implicitWidth + 32, parent ? parent.width - 32 : 600)
    height: label.implicitHeight + 24
    z: 100

    Label {
        id: label
        objectName: "noticeText"
        anchors.centerIn: parent
        width: parent.width - 32
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: "white"
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
    Timer {
        id: hideTimer
        onTriggered: bar.visible = false
    }
}
