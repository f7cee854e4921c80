#pragma once

#include "app/models/configuration.h"
#include "app/providers/certificate_pins.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace nubrela {

class PreferencesStore;
class SecureStore;

struct ConfigurationLoadResult {
    enum class Outcome {
        loaded,        // the stored list replaced the one in memory
        nothingStored, // neither store holds a list; the list in memory stays
        unreadable,    // a stored list exists but is not a valid list of records
        storeError,    // the secure store could not be read
    };

    Outcome outcome = Outcome::nothingStored;
    QString error;          // why the load failed, for the operator; empty on success
    bool keptAside = false; // unreadable: the text is safe under store_keys::configurationsUnreadable

    bool ok() const { return outcome == Outcome::loaded || outcome == Outcome::nothingStored; }
};

// The one owner of the operator's list of monitored systems. Keeps the list in memory, writes it
// to the secure store after every change and emits changed() after every change and every
// successful load.
//
// A stored list is never overwritten by one that was built without reading it: until a load has
// succeeded, saves are withheld. When a load fails the caller chooses between loadConfigurations()
// again (retry) and continueWithEmptyList(); an unreadable stored text is first copied aside under
// store_keys::configurationsUnreadable, so it survives whatever the operator does next.
//
// A change made while a load is under way is newer than the list that load reads: a successful
// load makes those changes again on the list it brings, and stores the result.
class ConfigurationProvider : public QObject {
    Q_OBJECT
public:
    // Starts the first load without waiting for it. Both stores must outlive the provider.
    ConfigurationProvider(SecureStore &secureStore, PreferencesStore &preferences, QObject *parent = nullptr);

    const ConfigurationList &configurations() const { return m_configurations; }
    // The listed system with this id; null when there is none. Valid until the next change.
    const Configuration *find(const QString &id) const {
        for (const Configuration &config : m_configurations)
            if (config.id() == id) return &config;
        return nullptr;
    }
    // The systems' pinned certificates; a system's pin goes with it.
    CertificatePins &certificatePins() { return m_certificatePins; }

    QCoro::Task<ConfigurationLoadResult> loadConfigurations();
    // Writes the list as it stands once the store is reached, so a burst of changes in one turn of
    // the event loop ends with every write carrying the final list. Failures are not reported.
    QCoro::Task<> saveConfigurations();

    void addConfiguration(Configuration configuration);
    // Replaces the first record with the same id; does nothing at all when there is none.
    void updateConfiguration(Configuration configuration);
    // Removes every record with this id, and its pinned certificate; writes and notifies even when
    // none matched.
    void removeConfiguration(QString id);
    // The whole list becomes `records`, in their order, with one write and one notification. A
    // system whose id stays keeps its pinned certificate (which holds only at the host and port
    // it was made for); the pins of the others go.
    void replaceConfigurations(ConfigurationList records);
    // The ids of the list that are not among `records`: the systems a replacement by them removes.
    QStringList idsLeavingFor(const ConfigurationList &records) const;

    // After a failed load: go on with an empty list, letting the next change write it. False when
    // an unreadable stored text could still not be kept aside, in which case saves stay withheld.
    QCoro::Task<bool> continueWithEmptyList();

    // True from a failed load until a later load succeeds or continueWithEmptyList() succeeds.
    bool isBlockedByFailedLoad() const { return !m_writesAllowed && m_lastLoadFailed; }

Q_SIGNALS:
    void changed();

private:
    using Change = std::function<void(ConfigurationList &)>;
    struct ChangeDuringLoad {
        quint64 number;
        Change change;
    };

    QCoro::Task<bool> keepUnreadableTextAside(QString text);
    // Makes the change on the list in memory, saves and notifies.
    void makeChange(const Change &change);
    // The changes made since the load that saw the given count started.
    std::vector<Change> changesSince(quint64 changesBefore) const;

    SecureStore &m_secureStore;
    PreferencesStore &m_preferences;
    CertificatePins m_certificatePins;
    ConfigurationList m_configurations;
    bool m_writesAllowed = false;
    bool m_saveWaiting = false;  // a save waits for its turn and will take every change until then
    QFuture<void> m_waitingSave; // ends with that save
    bool m_lastLoadFailed = false;
    QString m_unreadableText; // the text of the last unreadable load, until it is kept aside
    bool m_unreadablePending = false;
    quint64 m_changesMade = 0;
    int m_loadsUnderWay = 0;
    std::vector<ChangeDuringLoad> m_changesDuringLoads; // kept while any load is under way
};

} // namespace nubrela
