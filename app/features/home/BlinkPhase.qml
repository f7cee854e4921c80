import QtQuick

// The one blink of a screen's cards: every card that blinks reads this phase, so all blink
// together, and what blinks steps between full and a quarter opacity at each tick. The scene is
// drawn again only at the ticks and rests in between, however many cards blink; a card that is not
// made (outside the list's view) costs nothing.
Timer {
    // The bright half of the period; bright again whenever the blink stops.
    property bool bright: true

    interval: 500
    repeat: true
    onTriggered: bright = !bright
    onRunningChanged: {
        if (!running)
            bright = true
    }
}
