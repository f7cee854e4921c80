import QtQuick

// The places of the PIN, filled as far as it has been entered. A dot is a delegate, which reaches
// nothing outside itself but its parent, so the row carries the count for its dots.
Row {
    id: row

    property int length: 6
    property int filledCount: 0

    Repeater {
        model: row.length
        PinDot {
            required property int index
            objectName: "pinDot" + index
            filled: index < (parent as PinDotRow).filledCount
        }
    }
}
