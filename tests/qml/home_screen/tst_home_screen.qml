import QtQuick
import QtQuick.Controls
import QtTest
import Nubrela.Common
import Nubrela.Home

Item {
    id: root
    width: 800
    height: 600

    Component {
        id: homeComponent
        HomeScreen {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "HomeScreen"
        when: windowShown

        property var page: null

        function initTestCase() {
            page = homeComponent.createObject(root, { state: homeState, texts: appTexts })
            verify(page)
            waitForRendering(page)
        }
        function cleanupTestCase() {
            page.destroy()
        }
        function part(name) {
            const item = findChild(page, name)
            verify(item, name)
            return item
        }

        function test_1_no_systems_and_all_four_buttons_work() {
            compare(part("noConfigs").visible, true)
            compare(part("noConfigs").text, appTexts.no_configs)
            compare(part("configList").visible, false)
            compare(part("homeTitle").text, appTexts.app_title)
            compare(part("homeLogo").width, 32)
            compare(part("homeLogo").height, 32)

            const buttons = [
                { name: "infoButton", label: appTexts.info_title },
                { name: "importButton", label: appTexts.import_config },
                { name: "exportButton", label: appTexts.export_config },
                { name: "addButton", label: appTexts.add_config },
                { name: "settingsButton", label: appTexts.settings },
            ]
            for (const b of buttons) {
                compare(part(b.name).enabled, true, b.name)
                compare(part(b.name).Accessible.name, b.label, b.name)
            }

            mouseClick(part("infoButton"))
            tryVerify(() => probe.dialogKinds().indexOf("info") >= 0)
        }

        function test_2_file_buttons_and_add() {
            const opens = probe.openDialogRequests()
            const saves = probe.saveDialogRequests()
            mouseClick(part("importButton"))
            tryVerify(() => probe.openDialogRequests() === opens + 1)
            mouseClick(part("exportButton"))
            tryVerify(() => probe.saveDialogRequests() === saves + 1)
            mouseClick(part("addButton"))
            tryVerify(() => probe.topScreen() === "ConfigFormScreen")
            probe.closeTop()
            tryVerify(() => probe.topScreen() === "HomeScreen")
            mouseClick(part("settingsButton"))
            tryVerify(() => probe.topScreen() === "SettingsScreen")
            probe.closeTop()
            tryVerify(() => probe.topScreen() === "HomeScreen")
        }

        // A bar button's tip goes at the press and stays away while the pointer stays, so it does
        // not cover what the press shows at the foot of the window; it comes back on the next visit.
        function test_2b_a_press_puts_the_tip_away() {
            const button = part("exportButton")
            const saves = probe.saveDialogRequests()
            mouseMove(part("homeTitle"), 1, 1)
            tryCompare(button, "hovered", false)
            mouseMove(button, button.width / 2, button.height / 2)
            tryCompare(button, "hovered", true)
            verify(button.tipShown, "the tip is asked for while hovered")
            mouseClick(button)
            tryVerify(() => probe.saveDialogRequests() === saves + 1)
            verify(button.hovered)
            verify(!button.tipShown, "the tip stays over the result")
            mouseMove(part("homeTitle"), 1, 1)
            tryCompare(button, "hovered", false)
            mouseMove(button, button.width / 2, button.height / 2)
            tryCompare(button, "hovered", true)
            verify(button.tipShown, "the tip does not come back on the next visit")
            mouseMove(part("homeTitle"), 1, 1)
        }

        function test_3_a_system_gets_a_card() {
            probe.addSystem("Centrale")
            tryCompare(part("noConfigs"), "visible", false)
            compare(part("configList").visible, true)
            tryCompare(part("configList"), "count", 1)
            const card = findChild(part("configList"), "configCard")
            verify(card)
            compare(card.name, "Centrale")
            compare(card.address, "127.0.0.1:1")
            mouseClick(findChild(card, "cardDelete"))
            tryVerify(() => probe.dialogKinds().indexOf("confirm") >= 0)
        }

        function test_4_the_cards_menu_mutes_and_unmutes_the_system() {
            const card = findChild(part("configList"), "configCard")
            verify(card)
            const menu = findChild(card, "cardMuteMenu")
            mouseClick(findChild(card, "cardTapArea"), 40, 20, Qt.RightButton)
            tryCompare(menu, "opened", true)
            const untilUnmuted = findChild(card, "muteUntilUnmuted")
            compare(untilUnmuted.text, appTexts.mute_until_unmuted)
            mouseClick(untilUnmuted)
            tryCompare(findChild(card, "cardMuted"), "visible", true)
            compare(findChild(card, "cardMuted").text, appTexts.muted_until_unmuted)
            tryCompare(menu, "visible", false)

            // The same by keyboard: the fourth entry unmutes.
            card.forceActiveFocus()
            keyClick(Qt.Key_Menu)
            tryCompare(menu, "opened", true)
            for (let i = 0; i < 4; ++i)
                keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            tryCompare(findChild(card, "cardMuted"), "visible", false)
        }

        function test_5_a_lasting_notice_while_alerts_cannot_be_saved() {
            compare(part("alertStoreNotice").visible, false)
            probe.setAlertStoreFull(true)
            tryCompare(part("alertStoreNotice"), "visible", true)
            compare(part("alertStoreNoticeText").text, appTexts.alert_store_notice.arg(appTexts.alert_store_disk_full))
            probe.setAlertStoreFull(false)
            tryCompare(part("alertStoreNotice"), "visible", false)
        }
    }
}
