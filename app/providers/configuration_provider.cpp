/*
 * Keeps the list of systems in memory and moves it to and from the secure store with coroutines.
 * Adding, updating, replacing and removing go through makeChange(), which edits the list at once,
 * starts a save and emits changed(); during a load the edit is also recorded, to be replayed on
 * the list that load brings. Saves test m_writesAllowed just before writing: a failed load shuts
 * this gate, and a load that finds a readable list or nothing at all opens it.
 * continueWithEmptyList() opens it too, once the unreadable text is kept aside.
 */
#include "app/providers/configuration_provider.h"

#include "app/models/log_categories.h"
#include "app/platform/preferences_store.h"
#include "app/platform/secure_store.h"
#include "app/platform/store_keys.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QPromise>
#include <QSet>

#include <chrono>
#include <memory>

namespace nubrela {

ConfigurationProvider::ConfigurationProvider(SecureStore &secureStore, PreferencesStore &preferences,
                                             QObject *parent)
    : QObject(parent)
    , m_secureStore(secureStore)
    , m_preferences(preferences)
    , m_certificatePins(secureStore) {
    // Starts the load without waiting for it, so the object is usable before the stored list has
    // arrived; changed() tells when it has.
    loadConfigurations();
}

QCoro::Task<ConfigurationLoadResult> ConfigurationProvider::loadConfigurations() {
    QPointer self = this;
    const quint64 changesBefore = m_changesMade;
    ++m_loadsUnderWay;
    const SecureReadResult stored = co_await m_secureStore.read(store_keys::configurations);
    // The provider may have been destroyed during the wait, so no member may be touched before
    // this check.
    if (!self) co_return ConfigurationLoadResult{ConfigurationLoadResult::Outcome::storeError, {}, false};
    // Copied before the counter drops, because the last load to end clears the record. Overlapping
    // loads share it, and each takes only the changes made after its own start.
    const std::vector<Change> newerChanges = changesSince(changesBefore);
    if (--m_loadsUnderWay == 0) m_changesDuringLoads.clear();

    // Both failure paths leave the list in memory as it is and do not emit changed(); the caller
    // learns of them from the result.
    if (stored.failed()) {
        qCWarning(lcProviders).noquote() << "list of systems not loaded:" << stored.error;
        m_lastLoadFailed = true;
        m_writesAllowed = false;
        co_return ConfigurationLoadResult{ConfigurationLoadResult::Outcome::storeError, stored.error, false};
    }

    std::optional<QString> text;
    // The preferences are consulted only when the secure store answered that it holds nothing; a
    // failed read has already returned above.
    if (stored.found())
        text = stored.text;
    else
        text = m_preferences.readText(store_keys::configurations);

    if (!text) {
        m_lastLoadFailed = false;
        m_writesAllowed = true;
        // The list in memory stays, with the newer changes; their saves were withheld.
        if (!newerChanges.empty()) saveConfigurations();
        Q_EMIT changed();
        co_return ConfigurationLoadResult{ConfigurationLoadResult::Outcome::nothingStored, {}, false};
    }

    QString error;
    std::optional<ConfigurationList> list = decodeConfigurations(*text, &error);
    if (!list) {
        // Withhold saves before the first wait, so nothing can overwrite the unreadable value.
        m_lastLoadFailed = true;
        m_writesAllowed = false;
        // Held in memory so that continueWithEmptyList() can try again if the write below fails.
        m_unreadableText = *text;
        m_unreadablePending = true;
        const bool keptAside = co_await keepUnreadableTextAside(*text);
        qCWarning(lcProviders).noquote()
            << QStringLiteral("stored list of systems unreadable (%1); %2")
                   .arg(error,
                        keptAside ? QStringLiteral("kept aside") : QStringLiteral("could not be kept aside"));
        co_return ConfigurationLoadResult{
            ConfigurationLoadResult::Outcome::unreadable,
            QStringLiteral("The stored list of systems cannot be read: %1").arg(error), keptAside};
    }

    m_configurations = std::move(*list);
    // With [a, b] stored and c added during the load, the result is [a, b, c]; without the replay
    // c would vanish from the list.
    for (const Change &change : newerChanges) change(m_configurations);
    m_lastLoadFailed = false;
    m_writesAllowed = true;
    if (!newerChanges.empty()) saveConfigurations();
    qCInfo(lcProviders) << "list of systems loaded:" << m_configurations.size() << "systems";
    Q_EMIT changed();
    co_return ConfigurationLoadResult{ConfigurationLoadResult::Outcome::loaded, {}, false};
}

QCoro::Task<bool> ConfigurationProvider::keepUnreadableTextAside(QString text) {
    QPointer self = this;
    const SecureStoreResult written =
        co_await m_secureStore.write(store_keys::configurationsUnreadable, text);
    if (!self) co_return false;
    // A later failed load may have found other text meanwhile; that one is still pending.
    if (written && m_unreadableText == text) m_unreadablePending = false;
    co_return bool(written);
}

// Gives up the unreadable list on request. It refuses, changing nothing, while the text cannot be
// kept aside, because the next save may overwrite the original. The empty list itself is not saved
// here; the stored value stays until a later change.
QCoro::Task<bool> ConfigurationProvider::continueWithEmptyList() {
    QPointer self = this;
    if (m_unreadablePending) {
        const bool keptAside = co_await keepUnreadableTextAside(m_unreadableText);
        if (!self || !keptAside) co_return false;
    }
    m_configurations.clear();
    m_lastLoadFailed = false;
    m_writesAllowed = true;
    Q_EMIT changed();
    co_return true;
}

QCoro::Task<> ConfigurationProvider::saveConfigurations() {
    // Reaching the store takes a turn of the event loop; the list is encoded only afterwards, so
    // a burst of changes is one write that carries the list after the last one. Each write held
    // the whole list: one per change of a burst of hundreds held hundreds of copies at once. A
    // call that finds a save waiting for its turn ends with that save.
    if (m_saveWaiting) {
        QFuture<void> waiting = m_waitingSave;
        co_await waiting;
        co_return;
    }
    m_saveWaiting = true;
    const auto done = std::make_shared<QPromise<void>>();
    done->start();
    m_waitingSave = done->future();
    // The calls that joined this save end with it, however it ends.
    const std::shared_ptr<void> finish(nullptr, [done](void *) { done->finish(); });
    QPointer self = this;
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self) co_return;
    // Reset before encoding: a change made while the write is under way is not in this text and
    // must start a save of its own.
    m_saveWaiting = false;
    if (!m_writesAllowed) {
        qCInfo(lcProviders) << "list of systems not saved: the stored list has not been read yet";
        co_return;
    }

    const QString text = encodeConfigurations(m_configurations);
    const SecureStoreResult written = co_await m_secureStore.write(store_keys::configurations, text);
    if (!written) qCWarning(lcProviders).noquote() << "list of systems not saved:" << written.error;
    if (!self || !written) co_return;
    // The copy in the preferences goes only after the secure store has accepted the list, so a
    // failed write never leaves the list in neither place.
    if (m_preferences.readText(store_keys::configurations))
        co_await m_preferences.remove(store_keys::configurations);
}

std::vector<ConfigurationProvider::Change> ConfigurationProvider::changesSince(quint64 changesBefore) const {
    std::vector<Change> changes;
    // Numbers start after the count a load noted: one that began at 4 replays changes 5 and 6, but
    // not 4, which was made before it.
    for (const ChangeDuringLoad &made : m_changesDuringLoads)
        if (made.number > changesBefore) changes.push_back(made.change);
    return changes;
}

// The change may run twice, now and again on a freshly loaded list, so it must work on the list it
// is given and capture its data by value.
void ConfigurationProvider::makeChange(const Change &change) {
    change(m_configurations);
    ++m_changesMade;
    if (m_loadsUnderWay > 0) m_changesDuringLoads.push_back({m_changesMade, change});
    saveConfigurations();
    Q_EMIT changed();
}

void ConfigurationProvider::addConfiguration(Configuration configuration) {
    makeChange([configuration](ConfigurationList &list) { list.append(configuration); });
}

// An unknown id changes nothing: no save and no signal. If an id occurs twice, only its first
// record is replaced.
void ConfigurationProvider::updateConfiguration(Configuration configuration) {
    const auto replaceFirst = [configuration](ConfigurationList &list) {
        for (Configuration &existing : list) {
            if (existing.id() == configuration.id()) {
                existing = configuration;
                return;
            }
        }
    };
    for (const Configuration &existing : m_configurations)
        if (existing.id() == configuration.id()) return makeChange(replaceFirst);
}

// Lists each id once, even if several records share it: from [a, b, b] to [a], only b leaves.
QStringList ConfigurationProvider::idsLeavingFor(const ConfigurationList &records) const {
    QSet<QString> staying;
    for (const Configuration &record : records) staying.insert(record.id());
    QStringList leaving;
    for (const Configuration &config : m_configurations)
        if (!staying.contains(config.id()) && !leaving.contains(config.id())) leaving.append(config.id());
    return leaving;
}

void ConfigurationProvider::replaceConfigurations(ConfigurationList records) {
    // Must come before makeChange(), since the leaving ids are found by comparing with the list
    // still in memory.
    for (const QString &id : idsLeavingFor(records)) m_certificatePins.forget(id);
    makeChange([records](ConfigurationList &list) { list = records; });
}

void ConfigurationProvider::removeConfiguration(QString id) {
    m_certificatePins.forget(id);
    // Unlike an update, this takes out every record with the id, and it saves and signals even
    // when none matched.
    makeChange([id](ConfigurationList &list) {
        list.removeIf([&id](const Configuration &c) { return c.id() == id; });
    });
}

} // namespace nubrela
