/*
 * Drives the navigation stack with real screen states and checks that an operation finishing after
 * its screen was left stores nothing and shows nothing. Tests push a screen through the factory,
 * start one of its coroutines, hold it at an HTTP request or a biometric prompt, go back, and only
 * then let the answer through. A QPointer to the screen's state serves as the clock: it must still
 * be set when the coroutine ends and null once the page has gone. Every round has to finish on the
 * home screen alone, because opening a screen waits for a depth of exactly two.
 */
#include "held_unit.h"

#include "app/features/common/qml_navigator.h"
#include "app/features/common/qml_texts.h"
#include "app/features/form/config_form_screen_state.h"
#include "app/features/home/home_screen_state.h"
#include "app/features/settings/settings_screen_state.h"
#include "app/platform/store_keys.h"
#include "app/providers/configuration_provider.h"
#include "app/screens/screen_factory.h"
#include "app/screens/services.h"
#include "app/screens/testing/test_platform.h"
#include "tests/support/event_loop_waits.h"

#include <QCoro/QCoroTask>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

// The QML module is linked in statically, so the plugin has to be named here or the linker may
// drop it and the qrc:/Nubrela types would not load.
Q_IMPORT_QML_PLUGIN(NubrelaPlugin)

namespace nubrela::testing {
namespace {

using namespace std::chrono_literals;

Durations testDurations() {
    Durations durations;
    durations.validationRequestLimit = 2s;
    return durations;
}

// The main window's navigation stack (NavigationStack.qml, its StackView and page transitions)
// driven by the real navigator, over the home screen, with the screens on fake platform services.
class NavigationFixture : public ::testing::Test {
protected:
    NavigationFixture() {
        // The style must be chosen before any QML that imports Qt Quick Controls is loaded; set
        // later it has no effect.
        QQuickStyle::setStyle(QStringLiteral("Material"));
        QCoro::waitFor(services.configurations().loadConfigurations());
        screens.add(QStringLiteral("HomeScreen"), [](ScreenContext &c, ScreenArgs a) {
            return new HomeScreenState(c, std::move(a.configuration));
        });
        screens.add(QStringLiteral("ConfigFormScreen"), [](ScreenContext &c, ScreenArgs a) {
            return new ConfigFormScreenState(c, std::move(a.configuration));
        });
        screens.add(QStringLiteral("SettingsScreen"),
                    [](ScreenContext &c, ScreenArgs) { return new SettingsScreenState(c); });
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        // Initial properties are applied while the root object is being created, so they have to
        // be set before setSource.
        view.setInitialProperties({{QStringLiteral("navigator"), QVariant::fromValue(&navigator)},
                                   {QStringLiteral("texts"), QVariant::fromValue(&texts)}});
        view.setSource(QUrl(QStringLiteral("qrc:/Nubrela/Common/NavigationStack.qml")));
        view.resize(800, 600);
        view.show();
        screens.replaceAll(QStringLiteral("HomeScreen"));
        // The page is read without a wait, so this relies on replaceAll having put the home page
        // on the stack by the time it returns.
        home = topState();
    }

    ~NavigationFixture() override {
        view.setSource({});
        // No event loop runs here, so objects queued with deleteLater are deleted by hand, while
        // the services and the factory, which are members, still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qDeleteAll(navigator.children());
    }

    QQuickItem *stack() { return view.rootObject(); }
    // False while the root object is missing, which also shields a depth() call placed after it in
    // the same condition.
    bool settled() { return stack() && !stack()->property("busy").toBool(); }
    int depth() { return stack()->property("depth").toInt(); }
    QObject *topState() {
        auto *page = stack()->property("currentItem").value<QQuickItem *>();
        return page ? page->property("state").value<QObject *>() : nullptr;
    }

    // Opens a screen over the home screen and waits until its page has arrived.
    template <typename State> State *open(const char *screen) {
        screens.push(QString::fromLatin1(screen));
        // Both halves are needed: before the push starts the stack is idle at depth 1, and during
        // the transition the depth may already be 2. The function returns a value, so it cannot
        // use ASSERT; callers check the pointer, which is null for a state of another type.
        EXPECT_TRUE(waitUntil([this] { return settled() && depth() == 2; }));
        return qobject_cast<State *>(topState());
    }

    // Declaration order matters: services are built from the platform, the factory from services,
    // navigator and dialogs. Destruction runs backwards, so the view goes before the navigator and
    // texts that its QML holds by pointer.
    TestPlatform platform;
    Services services{platform.services(), testDurations()};
    QmlNavigator navigator;
    FakeDialogPresenter dialogs;
    ScreenFactory screens{services, navigator, dialogs};
    QmlTexts texts{services.translations()};
    QQuickView view;
    QPointer<QObject> home;
};

void fillForm(ConfigFormScreenState &form, int port) {
    form.setName(QStringLiteral("Plant"));
    form.setUrl(QStringLiteral("127.0.0.1"));
    form.setPort(QString::number(port));
    form.setUsername(QStringLiteral("admin"));
    form.setPassword(QStringLiteral("secret"));
}

TEST_F(NavigationFixture, AFormCheckThatEndsAfterBackStoresNothingAndShowsNothing) {
    struct Case {
        const char *name;
        QByteArray statusBody;
        int heldRequest; // 1: the reachability check, 2: the status validation
        bool pressBack;
        bool wantStored;
        bool wantDialog;
    };
    // clang-format off
    const Case cases[] = {
        {"accepted while shown: stored, new history", R"({"response":{"status":"1"}})", 1, false, true,  false},
        {"accepted after back",                       R"({"response":{"status":"1"}})", 1, true,  false, false},
        {"refused while shown: the dialog",           R"({"response":{"status":"0"}})", 2, false, false, true},
        {"refused after back: no dialog",             R"({"response":{"status":"0"}})", 2, true,  false, false},
    };
    // clang-format on
    // Leaving the filled-in form is agreed to; what counts here is what the check shows.
    dialogs.confirmAnswer = true;
    // Counts messages only, so a confirmation asked on leaving the form cannot be mistaken for the
    // result of the check.
    const auto messagesShown = [&] {
        return std::count_if(dialogs.shown().begin(), dialogs.shown().end(),
                             [](const auto &shown) { return shown.kind == QLatin1String("message"); });
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HeldUnit unit(c.statusBody, c.heldRequest);
        QPointer form = open<ConfigFormScreenState>("ConfigFormScreen");
        ASSERT_TRUE(form);
        const QPointer<QObject> homeBefore = home;
        fillForm(*form, unit.port());
        const auto dialogsBefore = messagesShown();

        // The coroutine runs at once up to its first suspension. The task is kept so that its end
        // can be awaited after the request is released.
        QCoro::Task<> check = form->saveConfiguration();
        // Going back before the unit holds the request would test a check that had not yet reached
        // the chosen step.
        ASSERT_TRUE(waitUntil([&] { return unit.holding(); }));
        if (c.pressBack) form->back();
        unit.release();
        QCoro::waitFor(std::move(check));
        if (c.pressBack) {
            // If the state were already deleted, the case would no longer show that a living but
            // abandoned form keeps quiet.
            ASSERT_TRUE(form) << "the check must end while the page is still leaving";
        }

        if (!c.wantDialog && !c.wantStored && !c.pressBack) FAIL() << "a case must show something";
        // The form has to disappear after back or after a successful save. In the
        // refused-while-shown case it stays open under its message, so only the stack is waited
        // for.
        ASSERT_TRUE(waitUntil([&] { return settled() && (c.pressBack || c.wantStored ? !form : true); }));
        EXPECT_EQ(services.configurations().configurations().size(), c.wantStored ? 1 : 0);
        EXPECT_EQ(messagesShown(), dialogsBefore + (c.wantDialog ? 1 : 0));
        if (c.wantStored) {
            EXPECT_EQ(depth(), 1);
            EXPECT_NE(topState(), homeBefore.data()) << "a new home screen replaces the history";
            // The next case expects to start from an empty list: its count is compared with 0 or
            // 1, not with a difference.
            services.configurations().removeConfiguration(
                services.configurations().configurations().constFirst().id());
        } else if (c.pressBack) {
            EXPECT_EQ(depth(), 1);
            EXPECT_EQ(topState(), homeBefore.data()) << "the history stays as the operator left it";
        } else {
            // This case left the form open; without going back the next open() would wait for
            // depth 2 with three pages on the stack.
            form->back();
            ASSERT_TRUE(waitUntil([&] { return !form && settled(); }));
        }
        // A stored configuration brought a new home screen, so the reference for the next case is
        // taken again.
        home = topState();
    }
}

TEST_F(NavigationFixture, ABiometricAnswerAfterBackChangesNothingAndSaysNothing) {
    struct Case {
        const char *name;
        bool recognised;
    };
    const Case cases[] = {{"recognised", true}, {"not recognised", false}};
    platform.biometric.holdOpen = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer settings = open<SettingsScreenState>("SettingsScreen");
        ASSERT_TRUE(settings);
        QCoro::waitFor(settings->loaded());

        QCoro::Task<> switching = settings->biometricLoginSwitched(true);
        // The prompt must be open before back() is called, otherwise the answer would not arrive
        // during the page's departure.
        ASSERT_TRUE(waitUntil([&] { return platform.biometric.waiting(); }));
        settings->back();
        platform.biometric.answerWith(c.recognised);
        QCoro::waitFor(std::move(switching));
        ASSERT_TRUE(settings) << "the answer must come while the page is still leaving";

        ASSERT_TRUE(waitUntil([&] { return !settings && settled(); }));
        // Tests for the key itself, so storing an explicit false would fail as well.
        EXPECT_FALSE(platform.preferences.contains(store_keys::biometricLoginEnabled));
        EXPECT_TRUE(dialogs.notices().isEmpty());
        EXPECT_EQ(depth(), 1);
    }

    // The same answers while the screen is shown do reach the operator.
    QPointer settings = open<SettingsScreenState>("SettingsScreen");
    QCoro::waitFor(settings->loaded());
    QCoro::Task<> switching = settings->biometricLoginSwitched(true);
    ASSERT_TRUE(waitUntil([&] { return platform.biometric.waiting(); }));
    platform.biometric.answerWith(false);
    QCoro::waitFor(std::move(switching));
    // Comparing the whole list shows that exactly one notice was given, and that the silence in
    // the loop above was not due to a presenter that records nothing.
    EXPECT_EQ(dialogs.notices(), QStringList{services.tr(QStringLiteral("biometric_auth_failed"))});
}

// A view read ahead of its push (the console's, after the home screen's first frame) is the
// view every later push of that screen is made from, each page with its own state.
TEST_F(NavigationFixture, AViewPreparedAheadOpensEachTimeWithItsOwnState) {
    navigator.prepareView(QStringLiteral("SettingsScreen"));
    navigator.prepareView(QStringLiteral("SettingsScreen")); // read once
    const QVariantMap prepared = stack()->property("preparedViews").toMap();
    ASSERT_EQ(prepared.keys(), QStringList{QStringLiteral("SettingsScreen")});
    auto *component = prepared.value(QStringLiteral("SettingsScreen")).value<QQmlComponent *>();
    ASSERT_TRUE(component);
    EXPECT_EQ(component->status(), QQmlComponent::Ready) << qPrintable(component->errorString());

    // The second round shows that the prepared component can be instantiated again after its first
    // page and state are gone.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QPointer settings = open<SettingsScreenState>("SettingsScreen");
        ASSERT_TRUE(settings) << "the page has its state";
        auto *page = stack()->property("currentItem").value<QQuickItem *>();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->property("texts").value<QObject *>(), &texts);
        settings->back();
        // Waiting for the old state to be deleted keeps the next round from finding it on top of
        // the stack.
        ASSERT_TRUE(waitUntil([&] { return !settings && settled() && depth() == 1; }));
    }
}

} // namespace
} // namespace nubrela::testing
