import QtQuick
import QtTest
import Nubrela.Common
import Nubrela.Lock

TestCase {
    id: testCase
    name: "SplashScreen"
    when: windowShown
    visible: true
    width: 1280
    height: 720

    Component {
        id: splashComponent
        SplashScreen {
            width: 1280
            height: 720
        }
    }

    function test_showsTheProductAndItsVersion() {
        const page = createTemporaryObject(splashComponent, testCase, { state: splashState, texts: appTexts })
        verify(page)
        tryCompare(splashState, "versionText", "1.1.2 (build 17)")
        waitForRendering(page)
        if (screenshotDir !== "")
            grabImage(page).save(screenshotDir + "/splash.png")
    }

    function test_aWaitingFingerprintLoginShowsTheReasonTheReaderAndACancel() {
        const page = createTemporaryObject(splashComponent, testCase,
                                           { state: fingerprintState, texts: appTexts })
        verify(page)
        const reason = findChild(page, "biometricReasonText")
        const prompt = findChild(page, "biometricPromptText")
        const cancel = findChild(page, "biometricCancelButton")
        tryVerify(() => reason.visible && prompt.visible && cancel.visible)
        compare(reason.text, appTexts.biometric_login_reason)
        compare(prompt.text, appTexts.biometric_place_finger)
        verify(!findChild(page, "biometricFailedText").visible)

        mouseClick(cancel)
        tryVerify(() => findChild(page, "biometricFailedText").visible)
        verify(findChild(page, "retryButton").visible)
        verify(!reason.visible && !prompt.visible && !cancel.visible)
    }

    // The view names the problem the state stopped at and offers what the operator may do.
    function test_anUnreadableListIsReportedWithItsChoices() {
        const page = createTemporaryObject(splashComponent, testCase, { state: unreadableSplashState, texts: appTexts })
        verify(page)
        tryVerify(() => !unreadableSplashState.isRunning && findChild(page, "loadProblemText").visible)
        compare(findChild(page, "loadProblemText").text, appTexts.configs_unreadable_message)
        verify(findChild(page, "retryButton").visible)
        verify(findChild(page, "continueEmptyButton").visible)
    }
}
