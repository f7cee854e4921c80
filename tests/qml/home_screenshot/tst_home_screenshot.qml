import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtTest
import Nubrela.Common
import Nubrela.Home

Item {
    id: root
    width: 1280
    height: 720
    Material.primary: Material.Blue
    Material.accent: Material.Blue

    Component {
        id: homeComponent
        HomeScreen {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "HomeScreenshot"
        when: windowShown

        function test_five_systems_in_the_five_statuses() {
            const page = createTemporaryObject(homeComponent, root, { state: homeState, texts: appTexts })
            verify(page)
            const list = findChild(page, "configList")
            tryCompare(list, "count", 5)
            waitForRendering(page)

            const cards = []
            for (let i = 0; i < list.count; ++i) {
                list.currentIndex = i
                cards.push(list.currentItem)
            }
            compare(cards.map(c => c.status), [0, 1, 2, 3, 4])
            compare(cards.map(c => c.nameBlinks), [false, false, false, true, false])
            compare(cards[1].bellBlinks, true)
            compare(findChild(cards[1], "bellBadgeText").text, "99+")

            // One picture with the blinking parts at their faintest, one at full opacity.
            tryCompare(cards[3], "blinkVisible", false, 2000)
            compare(cards[1].blinkVisible, false, "name and bell blink in step")
            wait(460)
            if (screenshotDir !== "")
                grabImage(root).save(screenshotDir + "/home_screen_blink.png")
            tryCompare(cards[3], "blinkVisible", true, 2000)
            wait(460)
            if (screenshotDir !== "")
                grabImage(root).save(screenshotDir + "/home_screen.png")

            // The muted card says until when; the red card's tooltip says why and since when.
            compare(cards[1].muted, true)
            verify(findChild(cards[1], "cardMuted").visible)
            verify(findChild(cards[1], "cardMuted").text.startsWith("Silenziato fino alle "))
            verify(/^Non raggiungibile dalle \d\d:\d\d: connessione rifiutata$/.test(cards[3].statusReason),
                   cards[3].statusReason)
            mouseMove(findChild(cards[3], "cardAddress"))
            const tip = findChild(cards[3], "cardReasonTip")
            tryCompare(tip, "opened", true, 3000)
            compare(tip.text, cards[3].statusReason)
            wait(300) // the tooltip's fade-in
            if (screenshotDir !== "")
                grabImage(root).save(screenshotDir + "/home_screen_muted_and_red_tooltip.png")

            // The same tooltip by keyboard, with the card's focus frame.
            mouseMove(root, root.width - 2, root.height - 2)
            tryCompare(tip, "visible", false, 3000)
            cards[3].forceActiveFocus()
            tryCompare(tip, "opened", true, 3000)
            keyClick(Qt.Key_Menu)
            const menu = findChild(cards[3], "cardMuteMenu")
            tryCompare(menu, "opened", true)
            wait(300)
            if (screenshotDir !== "")
                grabImage(root).save(screenshotDir + "/home_screen_mute_menu.png")
            keyClick(Qt.Key_Escape)
            tryCompare(menu, "visible", false)
        }

        // The icons are single-colour drawings tinted by the theme: in the dark theme the card's
        // pencil turns light with the text, the bin stays red, the bar's icons stay white.
        function test_the_icons_follow_the_dark_theme() {
            root.Material.theme = Material.Dark
            const page = createTemporaryObject(homeComponent, root, { state: homeState, texts: appTexts })
            verify(page)
            const list = findChild(page, "configList")
            tryCompare(list, "count", 5)
            list.currentIndex = 0
            const card = list.currentItem
            const edit = findChild(card, "cardEdit")
            verify(Qt.colorEqual(edit.icon.color, card.Material.foreground))
            verify(Qt.colorEqual(card.Material.foreground, root.Material.foreground))
            verify(edit.icon.color.hslLightness > 0.8, String(edit.icon.color))
            verify(Qt.colorEqual(findChild(card, "cardDelete").icon.color, "#F44336"))
            verify(Qt.colorEqual(findChild(page, "addButton").icon.color, "white"))
            waitForRendering(page)
            if (screenshotDir !== "")
                grabImage(root).save(screenshotDir + "/home_screen_dark.png")
            root.Material.theme = Material.Light
        }
    }
}
