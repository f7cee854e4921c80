import QtQuick
import QtQuick.Controls

// A drop-down whose shown choice is a plain label: the style's own is an inert text field that a
// screen reader lists as an unnamed field of its own.
ComboBox {
    id: box

    contentItem: Label {
        leftPadding: 12
        text: box.displayText
        font: box.font
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
}
