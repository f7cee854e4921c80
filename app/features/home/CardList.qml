import QtQuick
import Nubrela.Common
import Nubrela.Home

// The home screen's list of cards. A card is a delegate, which reaches nothing outside itself but
// its view, so the view carries the page's state, texts and blink for the cards.
ListView {
    required property HomeScreenState screen
    required property QmlTexts texts
    required property BlinkPhase blink
}
