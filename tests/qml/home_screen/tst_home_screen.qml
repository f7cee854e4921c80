import QtQuick
import QtQuick.Controls
import QtTest
import Nubrela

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
    }
}
