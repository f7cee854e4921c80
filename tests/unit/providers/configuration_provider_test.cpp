/*
 * Drives ConfigurationProvider against in-memory stores and checks that its list, its change
 * signal and the stored text agree, also when reads or writes fail or are held back. A change
 * shows in memory and is signalled at once, while its write starts later from the event loop, so
 * the tests run the loop before they look at the store. Constructing a provider already starts a
 * load; what is stored, failing or held must therefore be set up before it, or deliberately after
 * it. Lists are mostly compared by their ids, with names added where a replaced record must be
 * told from the old one.
 */
#include "app/platform/store_keys.h"
#include "app/platform/testing/fake_preferences_store.h"
#include "app/platform/testing/fake_secure_store.h"
#include "app/providers/configuration_provider.h"
#include "tests/support/event_loop_waits.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

using namespace nubrela;
using nubrela::testing::waitForQueuedWork;
using nubrela::testing::waitUntil;

namespace {

// Only id and name vary: the id follows a record through a change, the name shows whether it was
// replaced.
Configuration record(const QString &id, const QString &name) {
    return Configuration({.id = id,
                          .name = name,
                          .url = QStringLiteral("10.0.0.1"),
                          .port = 80,
                          .username = QStringLiteral("u"),
                          .password = QStringLiteral("p")});
}

QStringList idsOf(const ConfigurationList &list) {
    QStringList ids;
    for (const Configuration &c : list) ids << c.id();
    return ids;
}

// Text that does not decode becomes a marker that equals no expected id list. It would otherwise
// look the same as a stored empty list.
QStringList storedIds(const QString &text) {
    const auto list = decodeConfigurations(text);
    return list ? idsOf(*list) : QStringList{QStringLiteral("<unreadable>")};
}

const QString A = QStringLiteral("aaaaaaaa-0000-4000-8000-000000000001");
const QString B = QStringLiteral("bbbbbbbb-0000-4000-8000-000000000002");
const QString C = QStringLiteral("cccccccc-0000-4000-8000-000000000003");

// The stores are declared before the provider because it keeps using them and must be destroyed
// first. The signal handler captures this, so a fixture must stay where it was built.
struct Fixture {
    FakeSecureStore secure;
    FakePreferencesStore preferences;
    // Held by pointer so that it can be built after the store is seeded; the constructor's load
    // would otherwise find nothing.
    std::unique_ptr<ConfigurationProvider> provider;
    int notified = 0;

    // Without an argument the key is absent from the store; an empty list would instead be stored
    // as an encoded empty array.
    explicit Fixture(std::optional<ConfigurationList> stored = std::nullopt) {
        if (stored) secure.seed(store_keys::configurations, encodeConfigurations(*stored));
        start();
    }
    void start() {
        // The fake store answers the first load's read at once.
        provider = std::make_unique<ConfigurationProvider>(secure, preferences);
        // Connected after the constructor, whose load has finished by then, so the count covers
        // only what the test itself does.
        QObject::connect(provider.get(), &ConfigurationProvider::changed, [this] { ++notified; });
    }
    QStringList stored() const { return storedIds(secure.value(store_keys::configurations)); }
    // Counts attempts: a failed or held write is included, a seeded value is not.
    qsizetype writes() const { return secure.writesTo(store_keys::configurations).size(); }
};

// Each change is checked for its list, its signals and its write. With a duplicated id the two
// operations differ: from a1, b, a2, where a1 and a2 share an id, an update gives new, b, a2,
// while a removal leaves only b.
TEST(ConfigurationProvider, ChangeOperations) {
    struct Case {
        const char *name;
        ConfigurationList before;
        std::function<void(ConfigurationProvider &)> change;
        QStringList wantIds;
        QStringList wantNames;
        int wantNotifications;
        bool wantWrite;
    };
    // clang-format off
    const Case cases[] = {
        {"add appends at the end",
         {record(A, QStringLiteral("a"))},
         [](auto &p) { p.addConfiguration(record(B, QStringLiteral("b"))); },
         {A, B},
         {QStringLiteral("a"), QStringLiteral("b")},
         1,
         true},
        {"update replaces in place",
         {record(A, QStringLiteral("a")), record(B, QStringLiteral("b"))},
         [](auto &p) { p.updateConfiguration(record(A, QStringLiteral("a2"))); },
         {A, B},
         {QStringLiteral("a2"), QStringLiteral("b")},
         1,
         true},
        {"update of an unknown id does nothing at all",
         {record(A, QStringLiteral("a"))},
         [](auto &p) { p.updateConfiguration(record(C, QStringLiteral("c"))); },
         {A},
         {QStringLiteral("a")},
         0,
         false},
        {"remove of an unknown id still writes and notifies",
         {record(A, QStringLiteral("a"))},
         [](auto &p) { p.removeConfiguration(C); },
         {A},
         {QStringLiteral("a")},
         1,
         true},
        {"update with a duplicated id replaces only the first",
         {record(A, QStringLiteral("a1")), record(B, QStringLiteral("b")), record(A, QStringLiteral("a2"))},
         [](auto &p) { p.updateConfiguration(record(A, QStringLiteral("new"))); },
         {A, B, A},
         {QStringLiteral("new"), QStringLiteral("b"), QStringLiteral("a2")},
         1,
         true},
        {"remove with a duplicated id removes both",
         {record(A, QStringLiteral("a1")), record(B, QStringLiteral("b")), record(A, QStringLiteral("a2"))},
         [](auto &p) { p.removeConfiguration(A); },
         {B},
         {QStringLiteral("b")},
         1,
         true},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.before);
        const qsizetype writesBefore = f.writes();
        c.change(*f.provider);
        // Checked before the event loop runs, which shows that the signal is sent within the call
        // and does not wait for the write.
        EXPECT_EQ(f.notified, c.wantNotifications);
        // A change's write starts after a zero-time wait.
        ASSERT_TRUE(waitForQueuedWork());
        EXPECT_EQ(idsOf(f.provider->configurations()), c.wantIds);
        QStringList names;
        for (const Configuration &r : f.provider->configurations()) names << r.name();
        EXPECT_EQ(names, c.wantNames);
        // Whether a write happened is taken from the count, since the stored ids can be the same
        // with and without one, as after removing an unknown id.
        const bool wrote = f.writes() > writesBefore;
        EXPECT_EQ(wrote, c.wantWrite);
        // Where no write is expected, this still holds because the seeded list is the expected
        // one.
        EXPECT_EQ(f.stored(), c.wantIds);
    }
}

// The outcome depends on which store holds an entry and whether its text decodes. The preferences
// entry counts only when the secure store has none, and an array with a rejected element is
// unreadable as a whole.
TEST(ConfigurationProvider, Loading) {
    struct Case {
        const char *name;
        // No value means that the key is absent, which is a different case from a stored "[]": the
        // first gives nothingStored, the second loaded, both with an empty list.
        std::optional<QString> secureText;
        std::optional<QString> preferencesText;
        ConfigurationLoadResult::Outcome want;
        QStringList wantIds;
        int wantNotifications;
    };
    const QString twoRecords =
        encodeConfigurations({record(A, QStringLiteral("a")), record(B, QStringLiteral("b"))});
    // clang-format off
    const Case cases[] = {
        {"nothing stored", {}, {}, ConfigurationLoadResult::Outcome::nothingStored, {}, 1},
        {"an empty array", QStringLiteral("[]"), {}, ConfigurationLoadResult::Outcome::loaded, {}, 1},
        {"the secure store's list", twoRecords, {}, ConfigurationLoadResult::Outcome::loaded, {A, B}, 1},
        {"the secure store wins over the legacy entry",
         twoRecords,
         encodeConfigurations({record(C, QStringLiteral("c"))}),
         ConfigurationLoadResult::Outcome::loaded,
         {A, B},
         1},
        {"only the legacy entry", {}, twoRecords, ConfigurationLoadResult::Outcome::loaded, {A, B}, 1},
        {"not JSON", QStringLiteral("[{"), {}, ConfigurationLoadResult::Outcome::unreadable, {}, 0},
        {"not an array", QStringLiteral(R"({"id":"x"})"), {}, ConfigurationLoadResult::Outcome::unreadable, {}, 0},
        {"a rejected element",
         QStringLiteral(R"([{"name":"a","url":"h","port":"80","username":"u","password":"p"}])"),
         {},
         ConfigurationLoadResult::Outcome::unreadable,
         {},
         0},
        {"an unreadable legacy entry", {}, QStringLiteral("nope"), ConfigurationLoadResult::Outcome::unreadable, {}, 0},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeSecureStore secure;
        FakePreferencesStore preferences;
        if (c.secureText) secure.seed(store_keys::configurations, *c.secureText);
        if (c.preferencesText) preferences.seed(store_keys::configurations, *c.preferencesText);
        ConfigurationProvider provider(secure, preferences);
        int notified = 0;
        // The constructor's load is already over here, so the count belongs to the explicit load
        // below. That load signals once on success even though it brings the same list again.
        QObject::connect(&provider, &ConfigurationProvider::changed, [&notified] { ++notified; });
        const ConfigurationLoadResult result = QCoro::waitFor(provider.loadConfigurations());
        EXPECT_EQ(result.outcome, c.want);
        EXPECT_EQ(idsOf(provider.configurations()), c.wantIds);
        EXPECT_EQ(notified, c.wantNotifications);
        // An error text is present exactly when the load did not succeed.
        EXPECT_EQ(result.ok(), result.error.isEmpty());
    }
}

TEST(ConfigurationProvider, AFailedReloadKeepsTheListAndNotifiesNobody) {
    Fixture f(ConfigurationList{record(A, QStringLiteral("a"))});
    // Replaced after the first load, so the provider already holds A when the bad text is read.
    f.secure.seed(store_keys::configurations, QStringLiteral("garbage"));
    const ConfigurationLoadResult result = QCoro::waitFor(f.provider->loadConfigurations());
    EXPECT_EQ(result.outcome, ConfigurationLoadResult::Outcome::unreadable);
    EXPECT_EQ(idsOf(f.provider->configurations()), QStringList{A});
    EXPECT_EQ(f.notified, 0);

    // The second way to fail: the store does not answer at all, which is reported as storeError
    // instead of unreadable. The list is kept in both cases.
    f.secure.setFailing(FakeSecureStore::Operation::read);
    EXPECT_EQ(QCoro::waitFor(f.provider->loadConfigurations()).outcome,
              ConfigurationLoadResult::Outcome::storeError);
    EXPECT_EQ(idsOf(f.provider->configurations()), QStringList{A});
    EXPECT_EQ(f.notified, 0);
}

TEST(ConfigurationProvider, LegacyEntryMovesToTheSecureStoreOnTheNextChange) {
    FakeSecureStore secure;
    FakePreferencesStore preferences;
    preferences.seed(store_keys::configurations, encodeConfigurations({record(A, QStringLiteral("a"))}));
    ConfigurationProvider provider(secure, preferences);
    // The list comes from the preferences here; nothing has been moved yet.
    ASSERT_EQ(idsOf(provider.configurations()), QStringList{A});

    // A failed secure write leaves the legacy entry where it is.
    secure.setFailing(FakeSecureStore::Operation::write);
    provider.addConfiguration(record(B, QStringLiteral("b")));
    // The failed attempt is recorded too, so this waits until it has been made. A count of one
    // also shows that loading alone wrote nothing to the secure store.
    ASSERT_TRUE(waitUntil([&] { return secure.writesTo(store_keys::configurations).size() == 1; }));
    EXPECT_TRUE(preferences.contains(store_keys::configurations));

    secure.clearFailures();
    // A write carries the whole list, so B is stored now although the write for its own add
    // failed.
    provider.updateConfiguration(record(B, QStringLiteral("b2")));
    // The legacy entry goes only once the secure store has the list, so its absence also tells
    // that the write is done.
    ASSERT_TRUE(waitUntil([&] { return !preferences.contains(store_keys::configurations); }));
    EXPECT_EQ(storedIds(secure.value(store_keys::configurations)), (QStringList{A, B}));
    EXPECT_FALSE(preferences.contains(store_keys::configurations));
}

TEST(ConfigurationProvider, ChangesShowAtOnceAndABurstIsOneWriteOfTheFinalList) {
    Fixture f;
    // Held writes stay pending and can be counted before any of them reaches the store.
    f.secure.holdWrites();
    f.provider->addConfiguration(record(A, QStringLiteral("a")));
    EXPECT_EQ(idsOf(f.provider->configurations()), QStringList{A});
    f.provider->addConfiguration(record(B, QStringLiteral("b")));
    f.provider->removeConfiguration(A);
    f.provider->addConfiguration(record(C, QStringLiteral("c")));
    EXPECT_EQ(idsOf(f.provider->configurations()), (QStringList{B, C}));
    // Writes are gathered, signals are not: three adds and one removal give four signals.
    EXPECT_EQ(f.notified, 4);
    // One write of the list, and the removal of A's certificate pin.
    ASSERT_TRUE(waitUntil([&] { return f.secure.pendingWrites() == 2; }));
    // Another turn of the event loop would bring out a late extra write, which the wait for two
    // alone could miss.
    ASSERT_TRUE(waitForQueuedWork());
    EXPECT_EQ(f.secure.pendingWrites(), 2);
    QStringList writes = f.secure.writesTo(store_keys::configurations);
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(storedIds(writes[0]), (QStringList{B, C}));
    EXPECT_FALSE(f.secure.contains(store_keys::configurations)) << "the write is still held";

    // A change after the burst's write has left is a write of its own.
    f.provider->removeConfiguration(B);
    // The two writes from before are still held, so the new list write and the removal of the pin
    // make four.
    ASSERT_TRUE(waitUntil([&] { return f.secure.pendingWrites() == 4; })); // and B's pin goes
    writes = f.secure.writesTo(store_keys::configurations);
    ASSERT_EQ(writes.size(), 2);
    EXPECT_EQ(storedIds(writes[1]), QStringList{C});

    f.secure.releaseWrites();
    ASSERT_TRUE(waitUntil([&] { return f.secure.pendingWrites() == 0; }));
    // Both list writes have landed by now. The later one, with C alone, must be what remains, not
    // the earlier B and C.
    EXPECT_EQ(f.stored(), QStringList{C});
}

// A load's read may answer after the operator has changed the list: those changes are newer than
// what it read, so they are made again on the list it brings, and that list is stored.
TEST(ConfigurationProvider, ChangesMadeWhileALoadIsUnderWayAreKeptOnTheLoadedList) {
    // Each change is made between the start of a load and its answer. With a stored and b added
    // meanwhile, the result is a, b: the loaded list comes first and the change is applied to it.
    struct Case {
        const char *name;
        std::optional<ConfigurationList> stored;
        bool reload; // false: the constructor's first load
        std::function<void(ConfigurationProvider &)> change;
        QStringList wantNames;
    };
    // clang-format off
    const Case cases[] = {
        {"an add during the first load", ConfigurationList{record(A, QStringLiteral("a"))}, false,
         [](auto &p) { p.addConfiguration(record(B, QStringLiteral("b"))); }, {QStringLiteral("a"), QStringLiteral("b")}},
        {"an add during the first load, nothing stored", std::nullopt, false,
         [](auto &p) { p.addConfiguration(record(B, QStringLiteral("b"))); }, {QStringLiteral("b")}},
        {"an add and its removal", ConfigurationList{record(A, QStringLiteral("a"))}, false,
         [](auto &p) { p.addConfiguration(record(B, QStringLiteral("b"))); p.removeConfiguration(B); }, {QStringLiteral("a")}},
        {"an update during a reload", ConfigurationList{record(A, QStringLiteral("a")), record(B, QStringLiteral("b"))}, true,
         [](auto &p) { p.updateConfiguration(record(A, QStringLiteral("a2"))); }, {QStringLiteral("a2"), QStringLiteral("b")}},
        {"a removal during a reload", ConfigurationList{record(A, QStringLiteral("a")), record(B, QStringLiteral("b"))}, true,
         [](auto &p) { p.removeConfiguration(A); }, {QStringLiteral("b")}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeSecureStore secure;
        FakePreferencesStore preferences;
        if (c.stored) secure.seed(store_keys::configurations, encodeConfigurations(*c.stored));
        // The constructor reads at once, so to catch the first load the hold must be in place
        // before the provider exists.
        if (!c.reload) secure.holdReads();
        ConfigurationProvider provider(secure, preferences);
        // For a reload the constructor's load must finish first, so that the list is there to be
        // changed; only then are reads held.
        if (c.reload) {
            secure.holdReads();
            // Not awaited: its read cannot answer before releaseReads, so waiting here would never
            // end.
            provider.loadConfigurations();
        }
        // Makes sure that a load really is under way, otherwise the case would only test a plain
        // change.
        ASSERT_EQ(secure.pendingReads(), 1);
        c.change(provider);
        ASSERT_TRUE(waitForQueuedWork()); // the change's save has run while the read waits

        secure.releaseReads();
        ASSERT_TRUE(waitUntil([&] { return secure.pendingReads() == 0; }));
        // Names are compared because an updated record keeps its id.
        QStringList names;
        for (const Configuration &r : provider.configurations()) names << r.name();
        EXPECT_EQ(names, c.wantNames);
        // The merged list is saved after the load has ended, so the stored text may catch up a
        // little later.
        EXPECT_TRUE(waitUntil([&] {
            return secure.value(store_keys::configurations) ==
                   encodeConfigurations(provider.configurations());
        }));
    }
}

TEST(ConfigurationProvider, AnUnreadableStoredListIsNeverDestroyed) {
    Fixture f;
    // Seeded after the fixture's first load, so it is the explicit load below that meets the
    // broken text.
    f.secure.seed(store_keys::configurations, QStringLiteral("[{broken"));
    const ConfigurationLoadResult result = QCoro::waitFor(f.provider->loadConfigurations());
    ASSERT_EQ(result.outcome, ConfigurationLoadResult::Outcome::unreadable);
    // The text now also lies under a second key, which is what makes it possible to go on without
    // losing it.
    EXPECT_TRUE(result.keptAside);
    EXPECT_EQ(f.secure.value(store_keys::configurationsUnreadable), QStringLiteral("[{broken"));
    EXPECT_TRUE(f.provider->isBlockedByFailedLoad());

    // An add before the operator has chosen shows in memory but does not overwrite the value.
    f.provider->addConfiguration(record(A, QStringLiteral("a")));
    ASSERT_TRUE(waitForQueuedWork());
    EXPECT_EQ(f.secure.value(store_keys::configurations), QStringLiteral("[{broken"));

    // Going on with an empty list lets the next change write; the unreadable text stays aside.
    EXPECT_TRUE(QCoro::waitFor(f.provider->continueWithEmptyList()));
    // A, added while writing was blocked, is dropped as well: going on means starting from an
    // empty list.
    EXPECT_TRUE(f.provider->configurations().isEmpty());
    f.provider->addConfiguration(record(B, QStringLiteral("b")));
    // Together with the stored B this shows that neither the blocked add nor continuing wrote to
    // the list's key.
    ASSERT_TRUE(waitUntil([&] { return f.writes() == 1; }));
    EXPECT_EQ(f.stored(), QStringList{B});
    EXPECT_EQ(f.secure.value(store_keys::configurationsUnreadable), QStringLiteral("[{broken"));
}

TEST(ConfigurationProvider, WhenTheUnreadableTextCannotBeKeptAsideNothingOverwritesIt) {
    Fixture f;
    f.secure.seed(store_keys::configurations, QStringLiteral("not json"));
    // Only the key for the kept copy fails. The list's own key could still be written, so it is
    // the provider that must hold back.
    f.secure.setFailing(FakeSecureStore::Operation::write, store_keys::configurationsUnreadable);
    const ConfigurationLoadResult result = QCoro::waitFor(f.provider->loadConfigurations());
    EXPECT_FALSE(result.keptAside);

    // Going on is refused as long as no copy exists, and the add that follows must not write
    // either.
    EXPECT_FALSE(QCoro::waitFor(f.provider->continueWithEmptyList()));
    f.provider->addConfiguration(record(A, QStringLiteral("a")));
    ASSERT_TRUE(waitForQueuedWork());
    EXPECT_EQ(f.secure.value(store_keys::configurations), QStringLiteral("not json"));

    f.secure.clearFailures();
    // The call tries again to keep the text aside, and succeeds only because that write now works.
    EXPECT_TRUE(QCoro::waitFor(f.provider->continueWithEmptyList()));
    EXPECT_EQ(f.secure.value(store_keys::configurationsUnreadable), QStringLiteral("not json"));
}

TEST(ConfigurationProvider, AnUnreachableSecureStoreBlocksWritesUntilARetrySucceeds) {
    FakeSecureStore secure;
    FakePreferencesStore preferences;
    secure.seed(store_keys::configurations, encodeConfigurations({record(A, QStringLiteral("a"))}));
    // Set before the provider is built, so that its very first load fails.
    secure.setFailing(FakeSecureStore::Operation::read);
    ConfigurationProvider provider(secure, preferences);
    provider.addConfiguration(record(B, QStringLiteral("b")));
    ASSERT_TRUE(waitForQueuedWork());
    // The provider never saw the stored A. Writing its own list, which holds just B, would have
    // lost it.
    EXPECT_EQ(storedIds(secure.value(store_keys::configurations)), QStringList{A});

    secure.clearFailures();
    ASSERT_TRUE(QCoro::waitFor(provider.loadConfigurations()).ok());
    // B is gone: it was added after the load had failed, not while one was running, so it is not
    // applied again to the loaded list.
    EXPECT_EQ(idsOf(provider.configurations()), QStringList{A});
    provider.addConfiguration(record(C, QStringLiteral("c")));
    ASSERT_TRUE(waitUntil([&] { return !secure.writesTo(store_keys::configurations).isEmpty(); }));
    // The successful load lifts the block, and the next change writes the loaded A together with
    // C.
    EXPECT_EQ(storedIds(secure.value(store_keys::configurations)), (QStringList{A, C}));
}

} // namespace
