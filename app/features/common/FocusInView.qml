import QtQuick

// Scrolls a view so that the control Tab moved the focus to is on screen: the focus ring of a
// control below the fold shows nothing, and a screen reader's "showing" leaves it out.
Item {
    id: keeper

    required property Flickable flickable
    readonly property Item focusItem: Window.activeFocusItem

    function inside(item) {
        for (let up = item; up; up = up.parent)
            if (up === flickable.contentItem) return true
        return false
    }
    onFocusItemChanged: {
        if (!focusItem || !inside(focusItem)) return
        const top = focusItem.mapToItem(flickable.contentItem, 0, 0).y - 8
        const bottom = top + focusItem.height + 16
        if (top < flickable.contentY)
            flickable.contentY = Math.max(0, top)
        else if (bottom > flickable.contentY + flickable.height)
            flickable.contentY = Math.min(flickable.contentHeight - flickable.height, bottom - flickable.height)
    }
}
