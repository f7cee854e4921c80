import QtQuick
import QtQuick.Controls.Material
import QtQuick.Controls
import QtTest
import Nubrela.Common
import Nubrela.Dialogs
import Nubrela.Settings

TestCase {
    id: testCase
    name: "SetPinDialog"
    when: windowShown
    // The main window's colours, so the pictures look as in the program.
    Material.primary: Material.Blue
    Material.accent: Material.Blue
    visible: true
    width: 900
    height: 760

    Component {
        id: settingsComponent
        SettingsScreen {
            width: testCase.width
            height: testCase.height
        }
    }

    DialogHost {
        id: host
        anchors.fill: parent
        presenter: dialogPresenter
        texts: appTexts
    }

    // The message and the confirmation size themselves without a binding loop (the toolkit
    // warns of one on the terminal at every status dialog).
    function test_the_message_and_confirm_dialogs_lay_out_without_a_loop_data() {
        return [{ tag: "message", ask: () => pinAsker.message(), name: "messageDialog" },
                { tag: "confirm", ask: () => pinAsker.confirm(), name: "confirmDialog" }]
    }
    function test_the_message_and_confirm_dialogs_lay_out_without_a_loop(data) {
        failOnWarning(/Binding loop/)
        data.ask()
        let dialog = null
        tryVerify(() => (dialog = findChild(host, data.name)) !== null && dialog.opened)
        verify(dialog.height > 0 && dialog.width <= 480)
        dialog.close()
        tryVerify(() => findChild(host, data.name) === null)
    }

    // The About dialog's description wraps inside the dialog instead of running off its right edge.
    function test_theAboutTextWraps() {
        pinAsker.info()
        let dialog = null
        tryVerify(() => (dialog = findChild(host, "infoDialog")) !== null && dialog.opened)
        const message = findChild(dialog, "infoMessage")
        verify(message)
        waitForRendering(message)
        verify(message.lineCount > 1, "one line of " + message.contentWidth + " pixels")
        const right = message.mapToItem(null, message.contentWidth, 0).x
        const frame = dialog.background.mapToItem(null, 0, 0)
        verify(right <= frame.x + dialog.background.width - dialog.rightPadding,
               "ends at " + right + ", the dialog at " + (frame.x + dialog.background.width))
        dialog.close()
        tryVerify(() => findChild(host, "infoDialog") === null)
    }

    function openDialog() {
        pinAsker.ask()
        let dialog = null
        tryVerify(() => (dialog = findChild(host, "setPinDialog")) !== null && dialog.opened)
        const field = findChild(dialog.contentItem, "setPinField")
        verify(field)
        field.forceActiveFocus()
        return { dialog: dialog, field: field }
    }
    function type(text) {
        for (const c of text)
            keyClick(c)
    }
    function button(dialog, name) {
        const found = findChild(dialog.footer, name)
        verify(found, name)
        return found
    }

    function test_onlySixDigitsCanBeTypedAndEachIsMasked() {
        const d = openDialog()
        type("1a2-b3 ")
        compare(d.field.text, "123")
        type("45678")
        compare(d.field.text, "123456")
        compare(d.field.echoMode, TextInput.Password)
        compare(d.field.displayText, "\u2022\u2022\u2022\u2022\u2022\u2022")
        verify(d.field.inputMethodHints & Qt.ImhDigitsOnly)
        mouseClick(button(d.dialog, "setPinSaveButton"))
        tryVerify(() => pinAsker.answered)
        compare(pinAsker.answer, "123456")
    }

    // A PIN short of six digits keeps the dialog open and says so in the language in force; the
    // note goes as the operator types on, and six digits then save.
    function test_aShortPinSaysWhatItNeeds_data() {
        const said = { it: "Il PIN deve avere 6 cifre.", en: "The PIN needs 6 digits." }
        const rows = []
        for (const language of ["it", "en"])
            for (const typed of ["", "1234", "12345"])
                rows.push({ tag: language + ", " + typed.length + " digits", language: language,
                            typed: typed, said: said[language] })
        return rows
    }
    function test_aShortPinSaysWhatItNeeds(data) {
        settingsState.setLanguage(data.language)
        tryCompare(appTexts, "languageCode", data.language)
        const d = openDialog()
        const note = findChild(d.dialog.contentItem, "setPinTooShort")
        verify(note)
        verify(!note.visible)
        type(data.typed)
        mouseClick(button(d.dialog, "setPinSaveButton"))
        tryVerify(() => note.visible)
        compare(note.text, data.said)
        verify(d.dialog.opened)
        verify(!pinAsker.answered)
        // The note sits inside the dialog, above its buttons.
        const bottom = note.mapToItem(null, 0, note.height).y
        verify(bottom <= button(d.dialog, "setPinSaveButton").mapToItem(null, 0, 0).y, "note over the buttons")

        type("987654".slice(data.typed.length))
        verify(!note.visible)
        mouseClick(button(d.dialog, "setPinSaveButton"))
        tryVerify(() => pinAsker.answered)
        compare(pinAsker.answer, (data.typed + "987654".slice(data.typed.length)))
        settingsState.setLanguage("it")
        tryCompare(appTexts, "languageCode", "it")
    }

    // A prompt longer than a line, as before trusting a new certificate, wraps and keeps every word.
    function test_aLongPromptWraps() {
        pinAsker.ask("Inserisci il PIN per accettare il nuovo certificato")
        let dialog = null
        tryVerify(() => (dialog = findChild(host, "setPinDialog")) !== null && dialog.opened)
        const title = findChild(dialog, "setPinTitle")
        verify(title)
        verify(!title.truncated)
        verify(title.lineCount > 1, "on one line of " + title.width + " pixels")
        verify(title.width <= dialog.width)
        keyClick(Qt.Key_Escape)
        tryVerify(() => pinAsker.answered)
    }

    function test_cancelAndDismissalGiveNothing() {
        let d = openDialog()
        type("999999")
        mouseClick(button(d.dialog, "setPinCancelButton"))
        tryVerify(() => pinAsker.answered)
        compare(pinAsker.answer, undefined)

        d = openDialog()
        type("111111")
        keyClick(Qt.Key_Escape)
        tryVerify(() => pinAsker.answered)
        compare(pinAsker.answer, undefined)
    }

    // The language drop-down offers each language by its name in the language in force, and a
    // choice redraws every text of the screen at once.
    function test_theLanguageChoiceRedrawsTheScreen() {
        const page = createTemporaryObject(settingsComponent, testCase, { state: settingsState, texts: appTexts })
        verify(page)
        const choice = findChild(page, "languageChoice")
        const title = findChild(page, "settingsTitle")
        compare(choice.displayText, appTexts.language_it)
        const italianTitle = title.text
        mouseClick(choice)
        tryVerify(() => choice.popup.opened)
        const options = choice.popup.contentItem
        tryCompare(options, "count", 2)
        options.currentIndex = 1
        compare(options.currentItem.text, appTexts.language_en)
        verify(options.currentItem.highlighted)
        mouseClick(options.currentItem)
        tryCompare(settingsState, "languageCode", "en")
        tryCompare(appTexts, "languageCode", "en")
        compare(title.text, appTexts.settings)
        verify(title.text !== italianTitle)
        compare(choice.displayText, appTexts.language_en)
        compare(choice.currentIndex, 1)
        settingsState.setLanguage("it")
        tryCompare(appTexts, "languageCode", "it")
        compare(title.text, italianTitle)
        compare(choice.displayText, appTexts.language_it)
    }

    // Pictures for scripts/screenshots; skipped in ordinary runs. The dialog is opened over the
    // settings screen, where the operator meets it.
    function test_screenshots() {
        if (!screenshotDir)
            skip("only for scripts/screenshots")
        const page = createTemporaryObject(settingsComponent, testCase, { state: settingsState, texts: appTexts })
        verify(page)
        page.z = -1
        wait(300)
        grabImage(page).save(screenshotDir + "/settings.png")
        const d = openDialog()
        type("1234")
        wait(300)
        grabImage(page).save(screenshotDir + "/settings_set_pin_dialog.png")
        keyClick(Qt.Key_Escape)
        tryVerify(() => pinAsker.answered)
    }
}
