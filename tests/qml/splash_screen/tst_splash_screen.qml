import QtQuick
import QtTest
import Nubrela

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
        tryCompare(splashState, "versionText", "1.1.2 (17)")
        waitForRendering(page)
        if (screenshotDir !== "")
            grabImage(page).save(screenshotDir + "/splash.png")
    }
}
