#pragma once

#include "app/features/common/qml_navigator.h"
#include "app/features/common/qml_texts.h"
#include "app/features/console/web_console_screen_state.h"
#include "app/features/dialogs/qml_dialog_presenter.h"
#include "app/screens/screen_factory.h"
#include "app/screens/testing/test_platform.h"
#include "tests/unit/web_console/fake_speech_service.h"

#include <unit_simulator.h>

#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>

#include <functional>
#include <memory>

namespace nubrela::testing {

// Short durations, so that nothing waits for the product's own.
Durations testDurations();

// The console screen in a real window with the real browser, over fake platform services (the
// URL launcher records what it was given) and a speech service that records its calls.
class ConsoleHarness {
public:
    explicit ConsoleHarness(Durations durations = testDurations());
    ~ConsoleHarness();

    // Pushes a console for config, on the real browser unless another is given; the returned state
    // is null once the screen has closed.
    QPointer<WebConsoleScreenState> open(const Configuration &config, BrowserPlatform *browser = nullptr);
    static BrowserPlatform &realBrowser();
    // The console's browser item, once it exists.
    QQuickItem *webView() const;
    QQuickItem *item(const char *objectName) const;
    QUrl currentUrl() const;
    void runScript(const QString &script) const;
    int stackDepth() const;
    // How often the console asked the navigator to close it.
    int popRequests() const { return m_popRequests; }

    TestPlatform platform;
    Services services;
    FakeSpeechService *tts = nullptr; // of the console opened last

private:
    QmlNavigator m_navigator;
    QmlDialogPresenter m_dialogs;
    std::unique_ptr<QmlTexts> m_texts;
    std::unique_ptr<ScreenFactory> m_screens;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickItem *m_root = nullptr;
    int m_popRequests = 0;
};

// Runs the event loop until done holds or the limit passes; the final answer of done. The limit
// only stops a test that would otherwise hang: generous, so that a busy machine is no reason to fail.
bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(60));

// A system on that simulated unit, logged in as the unit's default user unless fields say otherwise.
Configuration unitConfig(const sim::UnitSimulator &unit, Configuration::Fields fields);
std::vector<sim::RecordedRequest> requestsTo(const sim::UnitSimulator &unit, const std::string &path);
// Waits for the console's page to have loaded.
bool consoleReady(ConsoleHarness &console, const QPointer<WebConsoleScreenState> &state);
// Runs the event loop until a time limit of the product's that started before the call has fallen
// due, and what it set off has run: for the checks that such a limit changed nothing.
bool waitPastLimit(std::chrono::milliseconds limit);
// Has the page send a request of its own to the unit and waits until the unit has it: what the
// page and the browser were busy with before has been dealt with by then. For the checks that
// something did not happen.
bool pageCaughtUp(ConsoleHarness &console, const sim::UnitSimulator &unit);

} // namespace nubrela::testing
