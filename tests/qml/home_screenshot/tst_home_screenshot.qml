import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtTest
import Nubrela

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
