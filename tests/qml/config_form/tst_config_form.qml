import QtQuick
import QtQuick.Controls.Material
import QtTest
import Nubrela.Common
import Nubrela.Form

TestCase {
    id: testCase
    name: "ConfigFormScreen"
    when: windowShown
    // The main window's colours, so the pictures look as in the program.
    Material.primary: Material.Blue
    Material.accent: Material.Blue
    visible: true
    width: 900
    height: 1100

    // As in the main window: Enter presses the focused button.
    EnterPressesButtons { window: testCase.Window.window }

    Component {
        id: formComponent
        ConfigFormScreen {
            width: 600
            height: 1100
        }
    }

    function makePage(editing) {
        const page = createTemporaryObject(formComponent, testCase,
                                           { state: formStates.make(editing), texts: appTexts })
        verify(page)
        tryVerify(() => field(page, "saveConfigurationButton").width > 0)
        return page
    }
    function field(page, name) {
        const found = findChild(page, name)
        verify(found, name)
        return found
    }
    function errorShown(page, name) {
        return field(page, name + "Error").visible
    }
    function typeInto(page, name, text) {
        const f = field(page, name)
        f.forceActiveFocus()
        keySequence("End")
        for (const c of text)
            keyClick(c)
    }

    function test_portAndViewTakeOnlyDigits() {
        const page = makePage(false)
        typeInto(page, "portField", "8a0-8 0")
        compare(field(page, "portField").text, "8080")
        compare(page.state.port, "8080")
        verify(field(page, "portField").inputMethodHints & Qt.ImhDigitsOnly)

        verify(!field(page, "visualeField").visible)
        mouseClick(field(page, "visualeSwitch"))
        tryVerify(() => field(page, "visualeField").visible)
        typeInto(page, "visualeField", "0x7")
        compare(field(page, "visualeField").text, "07")
    }

    function test_requiredShowsOnlyAfterTheFirstSave() {
        const page = makePage(false)
        const shown = ["nameField", "urlField", "portField", "usernameField", "passwordField"]
        typeInto(page, "nameField", " ")
        for (const name of shown)
            verify(!errorShown(page, name), name)

        mouseClick(field(page, "saveConfigurationButton"))
        for (const name of shown)
            verify(errorShown(page, name), name)
        compare(field(page, "nameFieldError").text, appTexts.required)

        // From now on every change is judged at once.
        typeInto(page, "nameField", "Plant")
        verify(!errorShown(page, "nameField"))
        mouseClick(field(page, "webServerAuthSwitch"))
        tryVerify(() => field(page, "webServerUsernameField").visible)
        verify(errorShown(page, "webServerUsernameField"))
        verify(errorShown(page, "webServerPasswordField"))
        mouseClick(field(page, "webServerAuthSwitch"))
        tryVerify(() => !field(page, "webServerUsernameField").visible)
        compare(page.state.failingFields.indexOf("webServerUsername"), -1)
    }

    function test_theAddressAndThePortSayWhatTheyMustHold() {
        const page = makePage(false)
        typeInto(page, "urlField", "http://a b")
        typeInto(page, "portField", "99999")
        verify(!errorShown(page, "urlField"))
        mouseClick(field(page, "saveConfigurationButton"))
        verify(errorShown(page, "urlField"))
        compare(field(page, "urlFieldError").text, appTexts.address_invalid)
        verify(errorShown(page, "portField"))
        compare(field(page, "portFieldError").text, appTexts.port_out_of_range)
        verify(errorShown(page, "nameField"))
        compare(field(page, "nameFieldError").text, appTexts.required)
    }

    function test_enterInATextFieldPressesSave() {
        const page = makePage(false)
        typeInto(page, "urlField", "unit.local")
        keyClick(Qt.Key_Return)
        verify(page.state.attempted)
        verify(errorShown(page, "nameField"))
        verify(!errorShown(page, "urlField"))
    }

    function test_opensWithTheKeyboardInTheNameField() {
        for (const editing of [false, true]) {
            const page = makePage(editing)
            tryVerify(() => field(page, "nameField").activeFocus, 5000, "editing: " + editing)
            keyClick("x")
            compare(page.state.name, editing ? "Warehousex" : "x")
        }
    }

    function test_enterAndSpacePressTheFocusedButtonButNeverFlipASwitch() {
        const cases = [{ key: Qt.Key_Return, name: "Enter" }, { key: Qt.Key_Enter, name: "keypad Enter" },
                       { key: Qt.Key_Space, name: "Space" }]
        for (const c of cases) {
            const page = makePage(false)
            const httpsSwitch = field(page, "httpsSwitch")
            httpsSwitch.forceActiveFocus()
            if (c.key !== Qt.Key_Space) {
                keyClick(c.key)
                verify(!httpsSwitch.checked, c.name + " flipped a switch")
            }
            field(page, "saveConfigurationButton").forceActiveFocus()
            keyClick(c.key)
            verify(page.state.attempted, c.name + " did not press save")
        }
    }

    function test_theTextUnderAFieldIsItsDescription() {
        const page = makePage(false)
        compare(field(page, "nameField").Accessible.description, "")
        mouseClick(field(page, "saveConfigurationButton"))
        compare(field(page, "nameField").Accessible.description, appTexts.required)
        compare(field(page, "portField").Accessible.description, appTexts.required)
        typeInto(page, "nameField", "Plant")
        compare(field(page, "nameField").Accessible.description, "")
    }

    function test_tabFollowsTheVisualOrder() {
        const page = makePage(true)
        field(page, "nameField").forceActiveFocus()
        const order = ["urlField", "portField", "usernameField", "passwordField", "passwordVisibilityButton",
                       "httpsSwitch", "webServerAuthSwitch", "webServerUsernameField", "webServerPasswordField",
                       "webServerPasswordVisibilityButton", "alertNotificationsSwitch", "mobileUiSwitch",
                       "visualeSwitch", "saveConfigurationButton"]
        for (const name of order) {
            keyClick(Qt.Key_Tab)
            verify(field(page, name).activeFocus, name)
        }
    }

    function test_editShowsTheRecordWithHiddenPasswords() {
        const page = makePage(true)
        compare(field(page, "formTitle").text, appTexts.edit_config)
        compare(field(page, "portField").text, "8080")
        compare(field(page, "webServerUsernameField").text, "web")
        for (const name of ["passwordField", "webServerPasswordField"])
            compare(field(page, name).echoMode, TextInput.Password)
        mouseClick(field(page, "passwordVisibilityButton"))
        compare(field(page, "passwordField").echoMode, TextInput.Normal)
        compare(field(page, "webServerPasswordField").echoMode, TextInput.Password)
        compare(field(page, "passwordVisibilityButton").Accessible.name, appTexts.hide_password)
    }

    function test_noSuggestionsInTheTextFields() {
        const page = makePage(true)
        for (const name of ["nameField", "urlField", "usernameField", "passwordField", "webServerUsernameField",
                            "webServerPasswordField"]) {
            const hints = field(page, name).inputMethodHints
            verify(hints & Qt.ImhNoPredictiveText, name)
            verify(hints & Qt.ImhNoAutoUppercase, name)
        }
    }

    function test_titleAndButtonShrinkWithTheirWidth() {
        const page = makePage(false)
        compare(page.state.adaptiveFontSize(20, 300), 20)
        compare(page.state.adaptiveFontSize(20, 299), 17)
        compare(page.state.adaptiveFontSize(20, 200), 17)
        compare(page.state.adaptiveFontSize(20, 199), 15)
        compare(field(page, "formTitle").font.pixelSize, 20)
        page.width = 180
        tryVerify(() => field(page, "saveButtonLabel").font.pixelSize <= 14)
        tryVerify(() => field(page, "formTitle").font.pixelSize === 15)
    }

    // Pictures for scripts/screenshots; skipped in ordinary runs.
    function test_screenshots() {
        if (!screenshotDir)
            skip("only for scripts/screenshots")
        for (const shot of [{ editing: false, file: "config_form_new.png" },
                            { editing: true, file: "config_form_edit_web_server_auth.png" }]) {
            const page = makePage(shot.editing)
            page.width = 900
            page.height = 1100
            // Switches and layouts settle through short animations.
            wait(1000)
            waitForRendering(page)
            grabImage(page).save(screenshotDir + "/" + shot.file)
            page.destroy()
        }
    }
}
