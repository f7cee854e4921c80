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
    }
}
