#pragma once

#include "app/features/common/qml_texts.h"
#include "app/screens/screen_factory.h"
#include "app/screens/services.h"
#include "app/screens/testing/test_platform.h"
#include "tests/support/quick_test_engine.h"

#include <QQmlContext>
#include <QQmlEngine>

#include <memory>

namespace nubrela::testing {

// What a view test needs around a real screen state: fake platform services, the screens'
// context, and the translations the views read, published to the test's QML as `appTexts`
// (and `screenshotDir`, set by scripts/screenshots).
struct QmlViewFixture {
    TestPlatform platform;
    FakeNavigator navigator;
    FakeDialogPresenter dialogs;
    std::unique_ptr<Services> services;
    std::unique_ptr<ScreenFactory> screens;
    std::unique_ptr<QmlTexts> texts;

    // Seed `platform` first: the services read it as they are made.
    void prepare(QQmlEngine *engine, Durations durations = {}) {
        prepareQuickTestEngine(engine);
        services = std::make_unique<Services>(platform.services(), durations);
        screens = std::make_unique<ScreenFactory>(*services, navigator, dialogs);
        texts = std::make_unique<QmlTexts>(services->translations());
        engine->rootContext()->setContextProperty(QStringLiteral("appTexts"), texts.get());
        engine->rootContext()->setContextProperty(QStringLiteral("screenshotDir"),
                                                  qEnvironmentVariable("NUBRELA_SCREENSHOT_DIR"));
    }

    ScreenContext &context() { return screens->context(); }
};

} // namespace nubrela::testing
