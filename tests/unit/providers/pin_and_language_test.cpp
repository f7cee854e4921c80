/*
 * Checks how the PIN and the language are held in memory, stored and signalled. Both providers
 * load on construction and answer from the held value afterwards, so the tests set up the store
 * first and then compare the held value, the stored one and the number of change signals. A failed
 * write still changes the held value but sends no signal. Most tests use in-memory stores; one for
 * each provider goes through the real store to show that a value outlives its provider.
 */
#include "app/platform/keychain_secure_store.h"
#include "app/platform/settings_preferences_store.h"
#include "app/platform/store_keys.h"
#include "app/platform/testing/fake_preferences_store.h"
#include "app/platform/testing/fake_secure_store.h"
#include "app/providers/language_provider.h"
#include "app/providers/pin_provider.h"
#include "tests/support/event_loop_waits.h"

#include <QCoro/QCoroTask>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace nubrela;
using nubrela::testing::waitUntil;

namespace {

// The counter lives on the heap and is freed when the provider is destroyed, so the returned
// reference must not be used after that. Signals sent before this call, such as those of a load
// finished in the constructor, are not counted.
template <typename Provider> int &countChanges(Provider &provider) {
    auto *count = new int(0);
    QObject::connect(&provider, &Provider::changed, [count] { ++*count; });
    QObject::connect(&provider, &QObject::destroyed, [count] { delete count; });
    return *count;
}

TEST(PinProvider, NothingStoredMeansNoPin) {
    FakeSecureStore secure;
    PinProvider pins(secure);
    ASSERT_TRUE(QCoro::waitFor(pins.loadPin()).ok);
    EXPECT_FALSE(pins.hasPin());
    // With no PIN held even an empty entry is refused; an absent PIN must not compare equal to an
    // empty text.
    EXPECT_FALSE(pins.checkPin(QStringLiteral("")));
    EXPECT_FALSE(pins.checkPin(QStringLiteral("000000")));
}

TEST(PinProvider, CheckComparesTheHeldPinExactly) {
    FakeSecureStore secure;
    PinProvider pins(secure);
    int &changes = countChanges(pins);
    ASSERT_TRUE(QCoro::waitFor(pins.setPin(QStringLiteral("123456"))).ok);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(secure.value(store_keys::pin), QStringLiteral("123456"));
    // Nothing is trimmed and no part is enough: an added space, a digit too few and a digit too
    // many all fail.
    for (const char *other : {"123456 ", " 123456", "12345", "1234567", "654321", ""}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(pins.checkPin(QString::fromUtf8(other)));
    }
    // The check uses the held value only: a store that can no longer be read changes nothing.
    secure.setFailing(FakeSecureStore::Operation::read);
    EXPECT_TRUE(pins.checkPin(QStringLiteral("123456")));
}

// The load the constructor starts may answer after the operator has changed the PIN: the change
// is newer than what the load read, and stays in memory as in the store.
TEST(PinProvider, AChangeMadeWhileTheFirstLoadIsUnderWayIsNotUndoneByIt) {
    struct Case {
        const char *name;
        std::optional<QString> stored;
        std::function<QCoro::Task<SecureStoreResult>(PinProvider &)> change;
        std::optional<QString> want;
    };
    // The lambdas hand back the task, so the loop below can wait for either change in the same
    // way.
    const auto setNew = [](PinProvider &p) { return p.setPin(QStringLiteral("123456")); };
    const auto remove = [](PinProvider &p) { return p.removePin(); };
    // clang-format off
    const Case cases[] = {
        {"set with nothing stored",   std::nullopt, setNew, QStringLiteral("123456")},
        {"set over an older PIN",     QStringLiteral("111111"),     setNew, QStringLiteral("123456")},
        {"remove of the stored PIN",  QStringLiteral("111111"),     remove, std::nullopt},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeSecureStore secure;
        if (c.stored) secure.seed(store_keys::pin, *c.stored);
        // Held before the provider is built, because the constructor starts its read at once.
        secure.holdReads();
        PinProvider pins(secure);
        ASSERT_EQ(secure.pendingReads(), 1);
        // Only reads are held, so the change reaches the store while the older read is still
        // waiting.
        ASSERT_TRUE(QCoro::waitFor(c.change(pins)).ok);

        secure.releaseReads();
        ASSERT_TRUE(waitUntil([&] { return secure.pendingReads() == 0; }));
        // With 111111 stored and 123456 set meanwhile, the late answer must not bring 111111 back.
        EXPECT_EQ(pins.pin(), c.want);
        // A missing entry is turned into no value, so that a removed PIN can be compared with want
        // like a set one.
        EXPECT_EQ(secure.contains(store_keys::pin) ? std::optional(secure.value(store_keys::pin))
                                                   : std::nullopt,
                  c.want);
        ASSERT_TRUE(QCoro::waitFor(pins.loadPin()).ok); // a load started afterwards reads the change
        EXPECT_EQ(pins.pin(), c.want);
    }
}

TEST(PinProvider, RemoveWithoutAStoredPinStillDeletesAndNotifies) {
    FakeSecureStore secure;
    PinProvider pins(secure);
    int &changes = countChanges(pins);
    ASSERT_TRUE(QCoro::waitFor(pins.removePin()).ok);
    // The signal tells that the removal succeeded, not that there was something to remove.
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(pins.hasPin());
    EXPECT_FALSE(secure.contains(store_keys::pin));
}

// The held value changes before the store has answered and is not rolled back. Memory and store
// can therefore differ until a later load succeeds.
TEST(PinProvider, AFailingStoreChangesTheHeldValueButNotifiesNobody) {
    FakeSecureStore secure;
    secure.seed(store_keys::pin, QStringLiteral("111111"));
    PinProvider pins(secure);
    int &changes = countChanges(pins);

    secure.setFailing(FakeSecureStore::Operation::write);
    const SecureStoreResult set = QCoro::waitFor(pins.setPin(QStringLiteral("222222")));
    EXPECT_FALSE(set.ok);
    EXPECT_FALSE(set.error.isEmpty());
    // The new PIN is already in force here, while the store still has 111111.
    EXPECT_TRUE(pins.checkPin(QStringLiteral("222222")));
    EXPECT_EQ(secure.value(store_keys::pin), QStringLiteral("111111"));

    secure.setFailing(FakeSecureStore::Operation::remove);
    EXPECT_FALSE(QCoro::waitFor(pins.removePin()).ok);
    EXPECT_FALSE(pins.hasPin());
    EXPECT_EQ(changes, 0);

    // A failed load keeps what is held; a good one brings back the stored PIN.
    secure.setFailing(FakeSecureStore::Operation::read);
    EXPECT_FALSE(QCoro::waitFor(pins.loadPin()).ok);
    EXPECT_FALSE(pins.hasPin());
    secure.clearFailures();
    EXPECT_TRUE(QCoro::waitFor(pins.loadPin()).ok);
    EXPECT_TRUE(pins.checkPin(QStringLiteral("111111")));
    // The one signal comes from the last load; the failed set, removal and load sent none.
    EXPECT_EQ(changes, 1);
}

// Each step uses a new store object, so the PIN can only come from the system's keychain and not
// from memory.
TEST(PinProvider, RoundTripThroughTheRealSecureStore) {
    KeychainSecureStore secure;
    {
        PinProvider pins(secure);
        ASSERT_TRUE(QCoro::waitFor(pins.setPin(QStringLiteral("482913"))).ok);
    }
    {
        KeychainSecureStore freshStore;
        PinProvider pins(freshStore);
        ASSERT_TRUE(QCoro::waitFor(pins.loadPin()).ok);
        EXPECT_TRUE(pins.checkPin(QStringLiteral("482913")));
        // Checks removal and also leaves no test PIN behind in the real keychain.
        ASSERT_TRUE(QCoro::waitFor(pins.removePin()).ok);
    }
    KeychainSecureStore afterwards;
    EXPECT_TRUE(QCoro::waitFor(afterwards.read(store_keys::pin)).absent());
}

TEST(LanguageProvider, ItalianUntilAStoredLanguageIsLoaded) {
    FakePreferencesStore preferences;
    LanguageProvider nothingStored(preferences);
    int &quiet = countChanges(nothingStored);
    // Finding nothing stored is a success: the default stays and no signal is sent.
    EXPECT_TRUE(QCoro::waitFor(nothingStored.loadLocale()));
    EXPECT_EQ(nothingStored.locale(), QStringLiteral("it"));
    EXPECT_EQ(quiet, 0);

    preferences.seed(store_keys::languageCode, QStringLiteral("en"));
    LanguageProvider english(preferences);
    EXPECT_EQ(english.locale(), QStringLiteral("en")) << "the load started by the constructor";
    int &changes = countChanges(english);
    EXPECT_TRUE(QCoro::waitFor(english.loadLocale()));
    EXPECT_EQ(english.locale(), QStringLiteral("en"));
    // The constructor's load ran before the counter was connected. The explicit load signals
    // although the locale was already en.
    EXPECT_EQ(changes, 1);
}

TEST(LanguageProvider, AnUnknownStoredLanguageFailsAndKeepsTheLocale) {
    FakePreferencesStore preferences;
    // A stored text is accepted only if it names a known language; any other makes the load fail
    // and leaves the default.
    preferences.seed(store_keys::languageCode, QStringLiteral("../../etc"));
    LanguageProvider language(preferences);
    int &changes = countChanges(language);
    EXPECT_FALSE(QCoro::waitFor(language.loadLocale()));
    EXPECT_EQ(language.locale(), QStringLiteral("it"));
    EXPECT_EQ(changes, 0);
}

TEST(LanguageProvider, AFailedWriteChangesTheLocaleButNotifiesNobody) {
    FakePreferencesStore preferences;
    preferences.setFailing(FakePreferencesStore::Operation::writeText, store_keys::languageCode);
    LanguageProvider language(preferences);
    int &changes = countChanges(language);
    EXPECT_FALSE(QCoro::waitFor(language.setLocale(QStringLiteral("en"))));
    // As with the PIN, the choice holds for this run although it was not stored.
    EXPECT_EQ(language.locale(), QStringLiteral("en"));
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(preferences.contains(store_keys::languageCode));
}

TEST(LanguageProvider, EnglishSurvivesARestartThroughTheRealPreferences) {
    // A file left by an earlier run could already hold en, and the test would then pass without
    // the write below.
    QFile::remove(SettingsPreferencesStore().fileName());
    {
        SettingsPreferencesStore preferences;
        LanguageProvider language(preferences);
        int &changes = countChanges(language);
        ASSERT_TRUE(QCoro::waitFor(language.setLocale(QStringLiteral("en"))));
        EXPECT_EQ(changes, 1);
    }
    // A second store and provider, made after the first pair is gone, take the place of a restart.
    SettingsPreferencesStore preferences;
    LanguageProvider language(preferences);
    QCoro::waitFor(language.loadLocale());
    EXPECT_EQ(language.locale(), QStringLiteral("en"));
}

} // namespace
