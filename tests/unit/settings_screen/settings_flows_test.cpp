// The settings screen's flows with every platform service faked: what each control shows, writes
// and asks, and how a stored choice that no longer fits is repaired.

#include "app/features/common/settings_text_scale.h"
#include "app/features/settings/settings_screen_state.h"
#include "app/localization/app_localizations.h"
#include "app/platform/store_keys.h"
#include "app/providers/configuration_provider.h"
#include "app/providers/language_provider.h"
#include "app/providers/pin_provider.h"
#include "app/screens/screen_factory.h"
#include "app/screens/testing/test_platform.h"
#include "app/screens/translations.h"
#include "tests/support/event_loop_waits.h"

#include <QCoro/QCoroTimer>
#include <QPointer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace nubrela {
namespace {

using namespace std::chrono_literals;
using testing::FakeDialogPresenter;
using testing::FakeNavigator;
using testing::TestPlatform;

// addSystems() adds this one first, so it has index 0 in the list and idB has index 1. Flows that
// must prove a real choice was made therefore use idB.
const QString idA = QStringLiteral("11111111-1111-4111-8111-111111111111");
const QString idB = QStringLiteral("22222222-2222-4222-8222-222222222222");

// Just the id and the name vary, being what the flows compare; the connection values are the same
// for both systems.
Configuration system(const QString &id, const char *name) {
    return Configuration({.id = id,
                          .name = QString::fromLatin1(name),
                          .url = QStringLiteral("10.0.0.1"),
                          .port = 80,
                          .username = QStringLiteral("u"),
                          .password = QStringLiteral("p")});
}

// Holds the fakes, the services built on them and the screen under test. Stored values are seeded
// before open(), because the screen reads them while it loads; answers for dialogs have to be set
// before the action that shows the dialog.
struct SettingsFixture {
    SettingsFixture() {
        // waitFor() runs an event loop until the load has finished, so systems added later by a
        // flow are not mixed up with a load still under way.
        QCoro::waitFor(services.configurations().loadConfigurations());
        // The settings screen is pushed on top of this root, so a test can pop it and open
        // another.
        navigator.setRoot(QStringLiteral("HomeScreen"), new QObject);
    }

    void addSystems() {
        services.configurations().addConfiguration(system(idA, "Plant"));
        services.configurations().addConfiguration(system(idB, "Office"));
    }

    // Returns once the preferences are loaded and the first check of the chosen system has run, so
    // a stored choice that no longer fits is already repaired. The reference is good until the
    // screen is popped; a second call makes a new state and points the screen member at it.
    SettingsScreenState &open() {
        screen = new SettingsScreenState(factory.context());
        navigator.push(QStringLiteral("SettingsScreen"), screen);
        QCoro::waitFor(screen->loaded());
        waitForChecks();
        return *screen;
    }

    // The screen checks the chosen system on a queued call after each redraw, and a change of the
    // list starts its write on a zero-time wait: both have run when this returns.
    static void waitForChecks() { ASSERT_TRUE(testing::waitForQueuedWork()); }

    // Tells three cases apart that a plain read would blur: an absent key gives nullopt, a stored
    // false gives QVariant(false) and a stored empty text gives QVariant(QString()). Switching the
    // direct access off leaves an empty text, not an absent key, and the flows depend on that
    // difference.
    std::optional<QVariant> pref(const QLatin1String &key) const {
        const QString k(key);
        if (!platform.preferences.contains(k)) return std::nullopt;
        // The boolean is tried first and the text is the fallback. The condition tests whether a
        // value was read, not the value itself, so a stored false returns here too.
        if (const auto b = platform.preferences.readBool(k)) return QVariant(*b);
        return QVariant(platform.preferences.readText(k).value_or(QString()));
    }

    // The order of the members matters: the services are built from the platform, and the factory
    // from the services, navigator and dialogs. Destruction runs the other way round, so what is
    // used outlives its user.
    TestPlatform platform;
    Services services{platform.services()};
    FakeNavigator navigator;
    FakeDialogPresenter dialogs;
    ScreenFactory factory{services, navigator, dialogs};
    // A QPointer turns null when the screen is destroyed, which lets run() notice that before it
    // touches the screen.
    QPointer<SettingsScreenState> screen;
};

// One scenario and its expected end. The members left out are expectations as well: they demand
// that the direct access is off with no id, that its keys are absent, and that no dialog or notice
// appeared.
struct Flow {
    const char *name;
    std::function<void(SettingsFixture &)> before{};
    std::function<void(SettingsScreenState &, SettingsFixture &)> act{};
    // What the screen shows afterwards.
    bool autoDirect = false;
    QString autoDirectId{};
    // What the preferences hold afterwards: absent keys by nullopt.
    std::optional<QVariant> storedAutoDirect{};
    std::optional<QVariant> storedAutoDirectId{};
    // Compared as a whole list, so an additional dialog, a missing one or another order fails the
    // flow.
    QStringList dialogs{};
    QStringList noticeKeys{};
    // Runs last, after the common comparisons, for what is particular to one flow.
    std::function<void(SettingsScreenState &, SettingsFixture &)> check{};
};

// Plays a flow on a fixture of its own in a fixed order: before, open, act, wait, compare, check.
// Nothing stored or answered in one flow reaches the next.
void run(const Flow &flow) {
    SCOPED_TRACE(flow.name);
    SettingsFixture f;
    if (flow.before) flow.before(f);
    SettingsScreenState &s = f.open();
    if (flow.act) flow.act(s, f);
    // The action may only have queued its effect. Removing a configuration, for instance, leads to
    // the repair through a later event, and comparing before that would see the old choice.
    f.waitForChecks();
    // Guards the reference s, which would dangle if the action had closed the screen; the ASSERT
    // ends this flow and the loop in the test goes on with the next.
    ASSERT_TRUE(f.screen);
    EXPECT_TRUE(s.prefsLoaded());
    EXPECT_EQ(s.autoDirectAccessEnabled(), flow.autoDirect);
    EXPECT_EQ(s.autoDirectConfigId(), flow.autoDirectId);
    EXPECT_EQ(f.pref(store_keys::autoDirectAccessEnabled), flow.storedAutoDirect);
    EXPECT_EQ(f.pref(store_keys::autoDirectAccessConfigId), flow.storedAutoDirectId);
    EXPECT_EQ(f.dialogs.shownKinds(), flow.dialogs);
    QStringList notices;
    // Flows name notices by key and are compared by translated text, so no wording is repeated in
    // the tables.
    for (const QString &key : flow.noticeKeys) notices.append(f.services.tr(key));
    EXPECT_EQ(f.dialogs.notices(), notices);
    if (flow.check) flow.check(s, f);
}

// Writes the switch and the id straight into the store, which also allows pairs the screen would
// not leave behind, such as an id of a deleted system. Call it before open(), or the screen will
// not have read it.
void seedAutoDirect(SettingsFixture &f, bool on, const QString &id) {
    f.platform.preferences.seed(store_keys::autoDirectAccessEnabled, on);
    f.platform.preferences.seed(store_keys::autoDirectAccessConfigId, id);
}

// The rule behind these flows: the switch is on only together with the id of a configuration that
// exists. When that breaks, both parts are cleared, the switch to false and the id to an empty
// text. A refused or cancelled switch-on writes nothing, so there both keys stay absent.
TEST(SettingsScreen, AutoDirectAccess) {
    const Flow flows[] = {
        {.name = "no configurations: switching on only tells so",
         .act = [](SettingsScreenState &s,
                   SettingsFixture &) { QCoro::waitFor(s.autoDirectAccessSwitched(true)); },
         .noticeKeys = {QStringLiteral("no_configs")},
         .check =
             [](SettingsScreenState &s, SettingsFixture &) {
                 // -1 stands for no selection, as the list has no entry to point at.
                 EXPECT_EQ(s.autoDirectIndex(), -1);
                 EXPECT_TRUE(s.autoDirectSystemRowDimmed());
                 EXPECT_FALSE(s.autoDirectSystemRowResponds());
             }},
        {.name = "a stored choice with no configurations left is cleared",
         .before = [](SettingsFixture &f) { seedAutoDirect(f, true, idA); },
         .storedAutoDirect = false,
         .storedAutoDirectId = QString()},
        {.name = "a stored choice whose system was deleted is cleared when drawn",
         .before =
             [](SettingsFixture &f) {
                 f.addSystems();
                 // Both systems exist but neither has this id. The choice is cleared rather than
                 // moved to the first system in the list.
                 seedAutoDirect(f, true, QStringLiteral("gone"));
             },
         .storedAutoDirect = false,
         .storedAutoDirectId = QString()},
        {.name = "the chosen system deleted while the screen is shown",
         .before =
             [](SettingsFixture &f) {
                 f.addSystems();
                 seedAutoDirect(f, true, idA);
             },
         .act =
             [](SettingsScreenState &s, SettingsFixture &f) {
                 // Makes sure the choice was accepted on opening. Without it the flow would also
                 // pass if the choice had been cleared before the removal.
                 EXPECT_TRUE(s.autoDirectAccessEnabled());
                 // The other system remains, yet it is not taken as a replacement: the flow
                 // expects the switch off and an empty id.
                 f.services.configurations().removeConfiguration(idA);
             },
         .storedAutoDirect = false,
         .storedAutoDirectId = QString(),
         .check = [](SettingsScreenState &s,
                     SettingsFixture &) { EXPECT_TRUE(s.autoDirectSystemRowDimmed()); }},
        {.name = "switching on, then cancel",
         .before = [](SettingsFixture &f) { f.addSystems(); },
         .act = [](SettingsScreenState &s,
                   SettingsFixture &) { QCoro::waitFor(s.autoDirectAccessSwitched(true)); },
         .dialogs = {QStringLiteral("pick")},
         .check =
             [](SettingsScreenState &, SettingsFixture &f) {
                 const auto &pick = f.dialogs.shown().constFirst();
                 EXPECT_EQ(pick.title, f.services.tr(QStringLiteral("auto_direct_pick_system")));
                 // Fatal because the lines below index the options; it leaves just this lambda.
                 ASSERT_EQ(pick.options.size(), 2);
                 EXPECT_EQ(pick.options[0].id, idA); // list order; the first is preselected by the view
                 EXPECT_EQ(pick.options[0].label, QStringLiteral("Plant"));
                 EXPECT_EQ(pick.options[1].id, idB);
             }},
        {.name = "switching on, then save",
         .before =
             [](SettingsFixture &f) {
                 f.addSystems();
                 // The second option is the answer on purpose. A screen that ignored the answer
                 // and took the first system would store idA and fail.
                 f.dialogs.pickAnswer = idB;
             },
         .act = [](SettingsScreenState &s,
                   SettingsFixture &) { QCoro::waitFor(s.autoDirectAccessSwitched(true)); },
         .autoDirect = true,
         .autoDirectId = idB,
         .storedAutoDirect = true,
         .storedAutoDirectId = idB,
         .dialogs = {QStringLiteral("pick")},
         .check =
             [](SettingsScreenState &s, SettingsFixture &) {
                 EXPECT_EQ(s.autoDirectIndex(), 1);
                 EXPECT_TRUE(s.autoDirectSystemRowResponds());
             }},
        {.name = "switching off forgets the system, so switching on asks again",
         .before =
             [](SettingsFixture &f) {
                 f.addSystems();
                 seedAutoDirect(f, true, idA);
                 // Differs from the seeded idA, so the final idB can come only from a new
                 // question, not from the old choice brought back.
                 f.dialogs.pickAnswer = idB;
             },
         .act =
             [](SettingsScreenState &s, SettingsFixture &f) {
                 QCoro::waitFor(s.autoDirectAccessSwitched(false));
                 // Has to be checked between the two switches, since the second one stores an id
                 // again and hides whether the first had cleared it.
                 EXPECT_EQ(f.pref(store_keys::autoDirectAccessConfigId), QVariant(QString()));
                 QCoro::waitFor(s.autoDirectAccessSwitched(true));
             },
         .autoDirect = true,
         .autoDirectId = idB,
         .storedAutoDirect = true,
         .storedAutoDirectId = idB,
         .dialogs = {QStringLiteral("pick")}},
        {.name = "a kept system id is reused without asking",
         .before =
             [](SettingsFixture &f) {
                 f.addSystems();
                 // An id beside a switch that is off can be seeded but does not result from
                 // switching off on the screen, which clears it. The empty dialog list of this
                 // flow shows that nothing was asked.
                 seedAutoDirect(f, false, idB);
             },
         .act = [](SettingsScreenState &s,
                   SettingsFixture &) { QCoro::waitFor(s.autoDirectAccessSwitched(true)); },
         .autoDirect = true,
         .autoDirectId = idB,
         .storedAutoDirect = true,
         .storedAutoDirectId = idB},
        {.name = "choosing another system keeps the switch on",
         .before =
             [](SettingsFixture &f) {
                 f.addSystems();
                 seedAutoDirect(f, true, idA);
             },
         .act =
             [](SettingsScreenState &s, SettingsFixture &) {
                 // The unknown id comes first and may not disturb what follows. The two calls run
                 // without a wait between them, so run() judges their end state alone.
                 s.setAutoDirectConfigId(QStringLiteral("unknown"));
                 s.setAutoDirectConfigId(idB);
             },
         .autoDirect = true,
         .autoDirectId = idB,
         .storedAutoDirect = true,
         .storedAutoDirectId = idB},
    };
    for (const Flow &flow : flows) run(flow);
}

// The flows here leave the direct access alone, and run() still compares it: a PIN, biometric or
// language action that touched its keys would fail.
TEST(SettingsScreen, AccessPinBiometricsLanguageAndSwitches) {
    const auto pinOf = [](SettingsFixture &f) { return f.services.pins().pin(); };
    const Flow flows[] = {
        {.name = "set-PIN with six digits",
         .before = [](SettingsFixture &f) { f.dialogs.setPinAnswer = QStringLiteral("123456"); },
         .act = [](SettingsScreenState &s, SettingsFixture &) { QCoro::waitFor(s.accessPinSwitched(true)); },
         .dialogs = {QStringLiteral("setPin")},
         .check =
             [&](SettingsScreenState &s, SettingsFixture &f) {
                 EXPECT_EQ(pinOf(f), QStringLiteral("123456"));
                 // The PIN has to reach both the provider in memory and the secure store; either
                 // alone would pass one of these checks and fail the other.
                 EXPECT_EQ(f.platform.secureStore.value(store_keys::pin), QStringLiteral("123456"));
                 EXPECT_TRUE(s.hasPin());
                 const auto &dialog = f.dialogs.shown().constFirst();
                 EXPECT_EQ(dialog.title, f.services.tr(QStringLiteral("set_pin")));
                 EXPECT_EQ(dialog.buttons, (QStringList{f.services.tr(QStringLiteral("cancel")),
                                                        f.services.tr(QStringLiteral("save"))}));
             }},
        {.name = "set-PIN with four digits sets nothing and says nothing",
         .before = [](SettingsFixture &f) { f.dialogs.setPinAnswer = QStringLiteral("1234"); },
         .act = [](SettingsScreenState &s, SettingsFixture &) { QCoro::waitFor(s.accessPinSwitched(true)); },
         .dialogs = {QStringLiteral("setPin")},
         .check =
             [&](SettingsScreenState &s, SettingsFixture &f) {
                 EXPECT_FALSE(pinOf(f));
                 // The dialog did answer, with four digits, so the refusal happens after it. The
                 // flow lists no notice key, which makes the silence part of the expectation.
                 EXPECT_FALSE(f.platform.secureStore.contains(store_keys::pin));
                 EXPECT_FALSE(s.hasPin());
             }},
        {.name = "set-PIN cancelled",
         .act = [](SettingsScreenState &s, SettingsFixture &) { QCoro::waitFor(s.accessPinSwitched(true)); },
         .dialogs = {QStringLiteral("setPin")},
         .check =
             [&](SettingsScreenState &s, SettingsFixture &f) {
                 EXPECT_FALSE(pinOf(f));
                 EXPECT_FALSE(s.hasPin());
             }},
        {.name = "PIN off removes it at once, without a question",
         .before =
             [](SettingsFixture &f) {
                 f.platform.secureStore.seed(store_keys::pin, QStringLiteral("654321"));
                 // The fixture loads just the configurations, so the seeded PIN has to be loaded
                 // here for hasPin() to be true when the screen opens.
                 QCoro::waitFor(f.services.pins().loadPin());
             },
         .act =
             [](SettingsScreenState &s, SettingsFixture &) {
                 // Without this the flow would also pass if no PIN had been there to remove.
                 EXPECT_TRUE(s.hasPin());
                 QCoro::waitFor(s.accessPinSwitched(false));
             },
         .check =
             [&](SettingsScreenState &s, SettingsFixture &f) {
                 EXPECT_FALSE(pinOf(f));
                 EXPECT_FALSE(f.platform.secureStore.contains(store_keys::pin));
                 EXPECT_FALSE(s.hasPin());
             }},
        {.name = "biometrics unavailable: a stored true is rewritten to false",
         .before =
             [](SettingsFixture &f) {
                 // Set before the screen opens, so the load itself finds no biometrics and
                 // corrects the stored true. The flow that removes the device later, in its
                 // action, expects a notice; this one expects none.
                 f.platform.biometric.supported = false;
                 f.platform.preferences.seed(store_keys::biometricLoginEnabled, true);
             },
         .act = [](SettingsScreenState &s,
                   SettingsFixture &) { QCoro::waitFor(s.biometricLoginSwitched(true)); },
         .check =
             [](SettingsScreenState &s, SettingsFixture &f) {
                 EXPECT_EQ(f.pref(store_keys::biometricLoginEnabled), QVariant(false));
                 EXPECT_FALSE(s.biometricAvailable());
                 EXPECT_FALSE(s.biometricLoginEnabled());
                 // The reasons list records the prompts shown to the user. It is empty although
                 // the action tried to switch on, so the authenticator was not asked.
                 EXPECT_TRUE(f.platform.biometric.reasons.isEmpty());
             }},
        {.name = "biometric login switched on after a recognised user",
         .act = [](SettingsScreenState &s,
                   SettingsFixture &) { QCoro::waitFor(s.biometricLoginSwitched(true)); },
         .check =
             [](SettingsScreenState &s, SettingsFixture &f) {
                 EXPECT_TRUE(s.biometricLoginEnabled());
                 EXPECT_EQ(f.pref(store_keys::biometricLoginEnabled), QVariant(true));
                 EXPECT_EQ(f.platform.biometric.reasons,
                           QStringList{f.services.tr(QStringLiteral("biometric_enable_reason"))});
             }},
        {.name = "biometric login refused by the authenticator",
         .before = [](SettingsFixture &f) { f.platform.biometric.succeeds = false; },
         .act = [](SettingsScreenState &s,
                   SettingsFixture &) { QCoro::waitFor(s.biometricLoginSwitched(true)); },
         .noticeKeys = {QStringLiteral("biometric_auth_failed")},
         .check =
             [](SettingsScreenState &s, SettingsFixture &f) {
                 EXPECT_FALSE(s.biometricLoginEnabled());
                 // Tests for presence, not for the value: pref() must return nullopt. A stored
                 // false would be a present value and fail here, so a refused user leaves the
                 // store unwritten.
                 EXPECT_FALSE(f.pref(store_keys::biometricLoginEnabled));
             }},
        {.name = "biometric device gone between load and switch",
         .act =
             [](SettingsScreenState &s, SettingsFixture &f) {
                 // The screen loaded while biometrics were supported, so switching on has to ask
                 // again instead of trusting what it learned on loading.
                 f.platform.biometric.supported = false;
                 QCoro::waitFor(s.biometricLoginSwitched(true));
             },
         .noticeKeys = {QStringLiteral("biometric_unavailable")},
         .check =
             [](SettingsScreenState &s, SettingsFixture &f) {
                 EXPECT_FALSE(s.biometricLoginEnabled());
                 EXPECT_TRUE(f.platform.biometric.reasons.isEmpty());
             }},
        {.name = "language to English",
         .act = [](SettingsScreenState &s, SettingsFixture &) { s.setLanguage(QStringLiteral("en")); },
         .check =
             [](SettingsScreenState &s, SettingsFixture &f) {
                 EXPECT_EQ(s.languageCode(), QStringLiteral("en"));
                 EXPECT_EQ(f.pref(store_keys::languageCode), QVariant(QStringLiteral("en")));
                 // Looks up a text after the switch, which shows that the translations in use
                 // changed and not just the stored code.
                 EXPECT_EQ(f.services.translations().translate(QStringLiteral("settings")),
                           QStringLiteral("Settings"));
             }},
        {.name = "monitoring and self-hiding controls, one write failing",
         .before =
             [](SettingsFixture &f) {
                 // Fails boolean writes for this one key, so the other switch in the same flow
                 // must still be stored.
                 f.platform.preferences.setFailing(FakePreferencesStore::Operation::writeBool,
                                                   store_keys::autoHideWebControlsEnabled);
             },
         .act =
             [](SettingsScreenState &s, SettingsFixture &) {
                 s.setHomeMonitoringEnabled(true);
                 s.setAutoHideWebControls(true);
             },
         .check =
             [](SettingsScreenState &s, SettingsFixture &f) {
                 EXPECT_TRUE(s.homeMonitoringEnabled());
                 EXPECT_EQ(f.pref(store_keys::homeMonitoringEnabled), QVariant(true));
                 EXPECT_TRUE(s.autoHideWebControls()); // shown even though it could not be stored
                 EXPECT_FALSE(f.pref(store_keys::autoHideWebControlsEnabled));
             }},
    };
    for (const Flow &flow : flows) run(flow);
}

// The allowed range is 1.0 to 1.3: 0.8 is raised to 1.0, 1.15 passes unchanged and 2.0 is lowered
// to 1.3.
TEST(SettingsScreen, TextScaleStaysWithinWhatTheLayoutAllows) {
    EXPECT_EQ(TextScale::clamped(0.8), 1.0);
    EXPECT_EQ(TextScale::clamped(1.15), 1.15);
    EXPECT_EQ(TextScale::clamped(2.0), 1.3);
    // NaN compares false with both bounds, so an ordinary clamp would let it through; it has to
    // end at 1.0.
    EXPECT_EQ(TextScale::clamped(std::nan("")), 1.0);
}

// The view names each offered language by its "language_<code>" text, a key the build cannot check.
TEST(SettingsScreen, EveryOfferedLanguageIsNamedInEveryLanguage) {
    const QStringList offered = SettingsScreenState::languageChoices();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("it"), QStringLiteral("en")}))
        << "Italian first, as shown";
    for (const QString &shownIn : offered) {
        const std::optional<AppLocalizations> texts = AppLocalizations::load(shownIn);
        // Fatal, because texts is dereferenced in the inner loop.
        ASSERT_TRUE(texts) << shownIn.toStdString();
        for (const QString &code : offered) {
            const QString key = QStringLiteral("language_") + code;
            // A missing text shows up as the key itself, so a result that differs from the key
            // proves an entry exists. Two languages named in two languages make four lookups.
            EXPECT_NE(texts->translate(key), key) << key.toStdString() << " in " << shownIn.toStdString();
        }
    }
}

// The steps share one screen and build on each other, so their order counts: the refused 7 is
// expected to leave the 15 chosen just before it, and the last step leaves the 5 that the reopened
// screen has to show.
TEST(SettingsScreen, RemindMeOfUnreadAlerts) {
    SettingsFixture f;
    SettingsScreenState &screen = f.open();
    EXPECT_EQ(screen.unreadReminderMinutes(), 0) << "off by default";
    EXPECT_EQ(screen.unreadReminderChoices(), (QVariantList{0, 5, 15, 30}));

    struct Step {
        // The minutes are numbers on the screen but text in the store, so 15 is expected back as
        // "15"; 0 removes the key instead of storing "0".
        int chosen;
        int wantShown;
        std::optional<QVariant> wantStored;
    };
    // clang-format off
    const Step steps[] = {
        {15, 15, QVariant(QStringLiteral("15"))},
        {7,  15, QVariant(QStringLiteral("15"))}, // not offered: nothing changes
        {30, 30, QVariant(QStringLiteral("30"))},
        {0,  0,  std::nullopt},            // off is the absent value
        {5,  5,  QVariant(QStringLiteral("5"))},
    };
    // clang-format on
    for (const Step &step : steps) {
        SCOPED_TRACE(step.chosen);
        screen.setUnreadReminderMinutes(step.chosen);
        // The write finishes on the event loop; a choice not offered writes nothing at all.
        testing::waitUntil([&] { return f.pref(store_keys::unreadReminderMinutes) == step.wantStored; });
        EXPECT_EQ(screen.unreadReminderMinutes(), step.wantShown);
        // Repeats the condition of the wait above, so a wait that ran out is reported with the
        // value actually found.
        EXPECT_EQ(f.pref(store_keys::unreadReminderMinutes), step.wantStored);
    }

    // A new settings screen shows what is stored.
    f.navigator.popTop();
    // The first screen has been popped, so its reference is no longer used; this state is new and
    // can know the 5 only from the preferences.
    EXPECT_EQ(f.open().unreadReminderMinutes(), 5);
}

} // namespace
} // namespace nubrela
