import QtQuick
import QtQuick.Controls.Material
import QtTest
import Nubrela.Common
import Nubrela.Settings

TestCase {
    id: testCase
    name: "SettingsScreen"
    when: windowShown
    visible: true
    width: 800
    height: 900

    Component {
        id: settingsComponent
        SettingsScreen {
            width: 800
            height: 900
        }
    }

    function makePage(options) {
        const page = createTemporaryObject(settingsComponent, testCase,
                                           { state: bench.make(options), texts: appTexts })
        verify(page)
        return page
    }
    function control(page, name) {
        const found = findChild(page, name)
        verify(found, name)
        return found
    }
    // The settings row that holds the control: it carries the dimming and the responding.
    function rowOf(page, name) {
        let item = control(page, name)
        while (item && !(item.hasOwnProperty("dimmed") && item.hasOwnProperty("responds")))
            item = item.parent
        verify(item, "row of " + name)
        return item
    }
    // Every case starts in Italian, whatever the last one switched to.
    function cleanup() {
        bench.switchTextsTo("it")
        tryCompare(appTexts, "languageCode", "it")
    }
    function loaded(page) {
        tryVerify(() => page.state.prefsLoaded)
        waitForRendering(page)
    }

    function test_dimmedRows_data() {
        return [
            { tag: "no systems: row 5 dimmed", options: { systems: 0, autoDirect: false },
              systemRow: 0.35, biometricRow: 1.0 },
            { tag: "auto-direct off: row 5 dimmed", options: { systems: 2, autoDirect: false },
              systemRow: 0.35, biometricRow: 1.0 },
            { tag: "auto-direct on: row 5 clear", options: { systems: 2, autoDirect: true },
              systemRow: 1.0, biometricRow: 1.0 },
            { tag: "no reader: row 6 dimmed", options: { systems: 2, autoDirect: true, biometric: false },
              systemRow: 1.0, biometricRow: 0.35 },
        ]
    }
    function test_dimmedRows(data) {
        const page = makePage(data.options)
        loaded(page)
        for (const [name, want] of [["autoDirectSystemChoice", data.systemRow], ["biometricSwitch", data.biometricRow]]) {
            const row = rowOf(page, name)
            fuzzyCompare(row.opacity, want, 0.001, name)
            compare(row.enabled, want === 1.0, name + " responds only when clear")
        }
        compare(rowOf(page, "biometricSwitch").secondary,
                data.biometricRow === 1.0 ? appTexts.biometric_login_help : appTexts.biometric_unavailable)
    }

    // Language and PIN respond at once; the option switches only once the stored options are read.
    function test_optionRowsWaitForTheLoad() {
        const page = makePage({ systems: 1, holdLoad: true })
        waitForRendering(page)
        verify(!page.state.prefsLoaded)
        for (const name of ["monitoringSwitch", "autoHideControlsSwitch", "autoDirectSwitch", "biometricSwitch"]) {
            verify(!rowOf(page, name).enabled, name)
            mouseClick(control(page, name))
            verify(!control(page, name).checked, name + " ignores a press before the load")
        }
        verify(rowOf(page, "languageChoice").enabled)
        verify(rowOf(page, "accessPinSwitch").enabled)

        bench.finishLoading()
        loaded(page)
        for (const name of ["monitoringSwitch", "autoHideControlsSwitch", "autoDirectSwitch", "biometricSwitch"])
            verify(rowOf(page, name).enabled, name)
        mouseClick(control(page, "monitoringSwitch"))
        tryVerify(() => control(page, "monitoringSwitch").checked)
        compare(bench.stored("home_monitoring_enabled"), true)
    }

    // Each drop-down offers the state's choices in its order, named by the view, the stored one shown.
    function test_choicesComeFromTheState() {
        const page = makePage({ systems: 1 })
        bench.finishLoading()
        loaded(page)
        const names = (box) => Array.from({ length: box.count }, (_, i) => box.textAt(i))
        const language = control(page, "languageChoice")
        compare(names(language), [appTexts.language_it, appTexts.language_en])
        compare(language.currentValue, page.state.languageCode)
        const reminder = control(page, "unreadReminderChoice")
        compare(names(reminder), [appTexts.unread_reminder_off, appTexts.unread_reminder_every.arg(5),
                                  appTexts.unread_reminder_every.arg(15), appTexts.unread_reminder_every.arg(30)])
        compare(reminder.currentValue, 0)
        reminder.activated(2)
        tryCompare(page.state, "unreadReminderMinutes", 15)
        compare(reminder.currentValue, 15)
        const history = control(page, "keepHistoryChoice")
        compare(names(history), [appTexts.keep_history_days.arg(30), appTexts.keep_history_days.arg(90),
                                 appTexts.keep_history_year, appTexts.keep_history_forever])
        compare(history.currentValue, 90)
    }

    // A fresh profile's choices, opened again and again and redrawn in the other language while
    // shown: each drop-down keeps showing what is stored (a new list of names must not put it
    // back on its first entry).
    function test_aFreshProfileShowsItsStoredChoicesAtEveryOpen() {
        for (let open = 1; open <= 10; ++open) {
            const page = makePage({ systems: 0, holdLoad: open % 2 === 0 })
            bench.finishLoading()
            loaded(page)
            const language = open % 2 === 0 ? "en" : "it"
            bench.switchTextsTo(language)
            tryCompare(appTexts, "languageCode", language)
            for (const [name, want] of [["keepHistoryChoice", 90], ["unreadReminderChoice", 0]]) {
                const box = control(page, name)
                compare(box.currentValue, want, "open " + open + ": " + name + " shows " + box.displayText)
            }
            page.destroy()
        }
    }

    // A switch the screen refuses snaps back to off, whatever the press drew.
    function test_refusedSwitchSnapsBack_data() {
        return [
            { tag: "auto-direct with no systems", options: { systems: 0 }, name: "autoDirectSwitch",
              wantNotice: "no_configs", wantDialog: "" },
            { tag: "auto-direct, choice cancelled", options: { systems: 2 }, name: "autoDirectSwitch",
              wantNotice: "", wantDialog: "pick" },
            { tag: "PIN cancelled", options: { systems: 1 }, name: "accessPinSwitch",
              wantNotice: "", wantDialog: "setPin" },
            { tag: "PIN of four digits", options: { systems: 1 }, name: "accessPinSwitch", pin: "1234",
              wantNotice: "", wantDialog: "setPin" },
        ]
    }
    function test_refusedSwitchSnapsBack(data) {
        const page = makePage(data.options)
        loaded(page)
        if (data.pin)
            bench.answerPinWith(data.pin)
        const toggle = control(page, data.name)
        mouseClick(toggle)
        tryVerify(() => !toggle.checked, 1000, "the switch is off again")
        wait(50) // a late answer would turn it on again
        verify(!toggle.checked)
        compare(bench.notices(), data.wantNotice ? [appTexts[data.wantNotice]] : [])
        compare(bench.dialogsShown(), data.wantDialog ? [data.wantDialog] : [])
        verify(!bench.hasPin())
        compare(bench.stored("auto_direct_access_enabled"), undefined)
    }
}
