import QtQuick
import QtQuick.Controls
import Nubrela.Common

// A drop-down of the settings screen: its model's entries are objects whose "name" it shows, each
// at the body text size, and it shows the entry whose value is shownValue.
ChoiceBox {
    // The stored choice. A new model (each change of language makes one) puts a drop-down back on
    // its first entry without asking the index's binding again, so the index is set here whenever
    // the value or the entries change.
    property var shownValue
    function showValue() {
        currentIndex = Math.max(0, indexOfValue(shownValue))
    }
    onShownValueChanged: showValue()
    onModelChanged: showValue()
    onCountChanged: showValue()
    Component.onCompleted: showValue()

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
