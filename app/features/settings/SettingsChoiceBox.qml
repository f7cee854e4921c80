import QtQuick
import QtQuick.Controls
import Nubrela.Common

// A drop-down of the settings screen: its model's entries are objects whose "name" it shows, each
// at the body text size.
ChoiceBox {
    textRole: "name"
    font.pixelSize: TextScale.bodySize
    // A delegate sees only what it is given and the list it is in.
    delegate: ItemDelegate {
        required property var modelData
        width: ListView.view.width
        text: modelData.name
        font.pixelSize: TextScale.bodySize
        highlighted: ListView.isCurrentItem
    }
}
