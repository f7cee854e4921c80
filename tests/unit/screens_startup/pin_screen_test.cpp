/*
 * Feeds keys one at a time to the PIN entry state on fake services and checks its dots, error
 * flag, shake signals and the screen it opens. The fixture stores a PIN, has the provider load it
 * and only then shows the state, so entries are compared with a PIN already held. A right PIN
 * replaces the lock with the home screen; wrong ones leave the navigator's list of opened screens
 * empty.
 */
#include "app/features/lock/pin_screen_state.h"
#include "app/providers/configuration_provider.h"
#include "app/providers/pin_provider.h"
#include "tests/unit/screens_startup/startup_fixture.h"

#include <QPointer>

#include <gtest/gtest.h>

using namespace nubrela;
using namespace nubrela::testing;

namespace {

const QString kPin = QStringLiteral("135790");

struct PinFixture : StartupFixture {
    PinFixture() {
        // Seeding comes before loadPin, which otherwise finds an empty store, as in the test
        // without a PIN below.
        setPin(kPin);
        QCoro::waitFor(services.pins().loadPin());
        state = show<PinScreenState>(QStringLiteral("PinScreen"));
    }
    void press(const QStringList &keys) {
        for (const QString &key : keys) state->onKeyTap(key);
    }
    // A QPointer turns null once the state is deleted, which the test of the right PIN relies on.
    QPointer<PinScreenState> state;
};

// One key per character, as the keypad sends them: "135" becomes "1", "3", "5".
QStringList digits(const QString &text) {
    QStringList keys;
    for (const QChar c : text) keys << QString(c);
    return keys;
}

TEST(PinScreen, EntryRules) {
    struct Case {
        const char *name;
        QStringList keys;
        // Dots left after the last key: "135" then back leaves 2, while a sixth digit triggers the
        // check and a wrong PIN drops back to 0.
        int wantDots;
        bool wantError;
        int wantShakes;
    };
    // clang-format off
    const Case cases[] = {
        {"five digits only fill five dots", digits(QStringLiteral("13579")), 5, false, 0},
        {"the sixth digit checks at once", digits(QStringLiteral("111111")), 0, true, 1},
        {"back drops the last digit", digits(QStringLiteral("135")) << QStringLiteral("back"), 2, false, 0},
        {"back on an empty entry does nothing", {QStringLiteral("back"), QStringLiteral("back")}, 0, false, 0},
        {"back after a wrong PIN keeps the error line", digits(QStringLiteral("000000")) << QStringLiteral("back"), 0, true, 1},
        {"clear empties the entry and the error line", digits(QStringLiteral("000000")) + digits(QStringLiteral("12")) << QStringLiteral("clear"), 0, false, 1},
        {"clear alone after a wrong PIN hides the error", digits(QStringLiteral("000000")) << QStringLiteral("clear"), 0, false, 1},
        {"a digit after a wrong PIN starts a new entry", digits(QStringLiteral("000000")) << QStringLiteral("4"), 1, false, 1},
        {"each wrong PIN shakes again", digits(QStringLiteral("000000")) + digits(QStringLiteral("999999")), 0, true, 2},
        {"keys that are not on the keypad are ignored", {QStringLiteral("1"), QStringLiteral("a"), QStringLiteral(""), QStringLiteral("10"), QStringLiteral("enter")}, 1, false, 0},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture per row, so no digits or error carry over from the row before.
        PinFixture f;
        int shakes = 0;
        QObject::connect(f.state.data(), &PinScreenState::shakeRequested, [&shakes] { ++shakes; });
        f.press(c.keys);
        EXPECT_EQ(f.state->filledDots(), c.wantDots);
        EXPECT_EQ(f.state->pinWrong(), c.wantError);
        EXPECT_EQ(shakes, c.wantShakes);
        // No row types the stored PIN, so nothing may open.
        EXPECT_TRUE(f.opened.isEmpty());
    }
}

TEST(PinScreen, RightPinOpensHomeWithTheAutoDirectSystemWhenThereIsOne) {
    struct Case {
        const char *name;
        bool enabled;
        QString storedId;
        std::optional<QString> want;
    };
    // clang-format off
    const Case cases[] = {
        {"auto-direct present", true, kSystemB, kSystemB},
        {"auto-direct off", false, kSystemB, std::nullopt},
        {"auto-direct system deleted", true, QStringLiteral("cccccccc-0000-4000-8000-000000000003"), std::nullopt},
        {"auto-direct id empty", true, QStringLiteral(""), std::nullopt},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PinFixture f;
        QCoro::waitFor(f.services.configurations().loadConfigurations());
        // Seeded after the state was made, so the first row passes only if the setting is picked
        // up later than construction.
        f.setAutoDirect(c.enabled, c.storedId);
        f.press(digits(QStringLiteral("000000"))); // a wrong try first changes nothing about the way in
        f.press(digits(kPin));
        ASSERT_EQ(f.opened.size(), 1);
        EXPECT_EQ(f.opened[0].screen, QStringLiteral("HomeScreen"));
        EXPECT_EQ(f.opened[0].autoDirectId, c.want);
        ASSERT_EQ(f.navigator.calls().size(), 1);
        EXPECT_EQ(f.navigator.calls()[0].action, QStringLiteral("replace"));
        // deleteLater only posts an event, and no event loop runs here to deliver it, so it is
        // sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(f.state); // the lock is gone for good
    }
}

// With no PIN loaded, six digits must count as wrong instead of matching the absent value.
TEST(PinScreen, NoPinHeldMeansNoSixDigitsOpenIt) {
    StartupFixture f;
    QCoro::waitFor(f.services.pins().loadPin()); // nothing stored
    auto *state = f.show<PinScreenState>(QStringLiteral("PinScreen"));
    for (const QString &key : digits(QStringLiteral("000000"))) state->onKeyTap(key);
    EXPECT_TRUE(state->pinWrong());
    EXPECT_TRUE(f.opened.isEmpty());
}

TEST(PinScreen, ShakeTakesItsDurationFromTheDurations) {
    PinFixture f;
    EXPECT_EQ(f.state->shakeDurationMs(), 40);
    // A second state built straight from the context and never shown; it is gone at the end of the
    // statement.
    EXPECT_EQ(PinScreenState(f.screens.context()).pinLength(), 6);
    // The fixture runs on the short test durations, hence 40 above; the product's own value is
    // checked apart.
    EXPECT_EQ(Durations::product().shakeDuration.count(), 400);
}

} // namespace
