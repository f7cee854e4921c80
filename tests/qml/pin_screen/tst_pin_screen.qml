import QtQuick
import QtTest
import Nubrela.Common
import Nubrela.Lock

TestCase {
    id: testCase
    name: "PinScreen"
    when: windowShown
    visible: true
    width: 600
    height: 800

    Component {
        id: pinComponent
        PinScreen {
            width: 600
            height: 800
        }
    }

    function makePage() {
        const page = createTemporaryObject(pinComponent, testCase, { state: pinState, texts: appTexts })
        verify(page)
        page.forceActiveFocus()
        // Taps land only once the keypad has been laid out.
        tryVerify(() => findChild(page, "pinKey_0").width > 0 && findChild(page, "pinKey_0").y > 0)
        return page
    }
    function filledDots(page) {
        let n = 0
        for (let i = 0; i < 6; ++i)
            if (findChild(page, "pinDot" + i).filled) ++n
        return n
    }
    function press(page, digits) {
        for (const d of digits)
            mouseClick(findChild(page, "pinKey_" + d))
    }

    function init() { pinState.onKeyTap("clear") }

    function test_dotsFollowTheEntry() {
        const page = makePage()
        compare(filledDots(page), 0)
        press(page, "135")
        compare(filledDots(page), 3)
        verify(findChild(page, "pinDot2").filled)
        verify(!findChild(page, "pinDot3").filled)
        mouseClick(findChild(page, "pinKey_back"))
        compare(filledDots(page), 2)
        mouseClick(findChild(page, "pinKey_clear"))
        compare(filledDots(page), 0)
    }

    function test_keyboardDigitsBackspaceAndEscape() {
        const page = makePage()
        keyClick(Qt.Key_1)
        keyClick(Qt.Key_2)
        keyClick(Qt.Key_3)
        compare(filledDots(page), 3)
        keyClick(Qt.Key_Backspace)
        compare(filledDots(page), 2)
        keyClick(Qt.Key_Escape)
        compare(filledDots(page), 0)
    }

    function test_wrongPinShowsTheErrorAndShakesAgainFromTheStart() {
        const page = makePage()
        const error = findChild(page, "pinError")
        const shake = findChild(page, "shakeAnimation")
        verify(!error.visible)
        press(page, "000000")
        compare(filledDots(page), 0)
        verify(error.visible)
        compare(error.text, appTexts.pin_wrong)
        verify(shake.running)
        tryVerify(() => page.shakeProgress > 0.5, 1000)
        press(page, "999999")
        verify(shake.running)
        verify(page.shakeProgress < 0.3, "restarted from the start, not continued")
        tryVerify(() => !shake.running, 1000)
        compare(page.shakeProgress, 0)
        compare(findChild(page, "pinDots").transform[0].x, 0)
        press(page, "1")
        verify(!error.visible)
        compare(filledDots(page), 1)
    }

    function test_shakeSegments_data() {
        return [
            { tag: "rest", t: 0, offset: 0 },
            { tag: "end of segment 1", t: 1 / 6, offset: -10 },
            { tag: "middle of segment 2", t: 2 / 6, offset: 0 },
            { tag: "end of segment 2", t: 3 / 6, offset: 10 },
            { tag: "end of segment 3", t: 5 / 6, offset: -10 },
            { tag: "middle of segment 4", t: 11 / 12, offset: -5 },
            { tag: "end", t: 1, offset: 0 },
        ]
    }
    function test_shakeSegments(row) {
        const page = makePage()
        fuzzyCompare(page.shakeOffset(row.t), row.offset, 1e-9)
    }

    function test_shakeTakesItsDurationAndEasingFromTheState() {
        const page = makePage()
        const shake = findChild(page, "shakeAnimation")
        compare(shake.duration, 400)
        compare(shake.easing.type, Easing.BezierSpline)
    }

    // scripts/screenshots: the lock with three digits entered, and after a wrong PIN.
    function test_zz_screenshots() {
        if (screenshotDir === "")
            skip("no screenshot folder given")
        const page = makePage()
        press(page, "135")
        waitForRendering(page)
        grabImage(page).save(screenshotDir + "/pin_screen.png")
        press(page, "000")
        tryVerify(() => findChild(page, "pinError").visible)
        wait(500)
        grabImage(page).save(screenshotDir + "/pin_screen_wrong.png")
    }
}
