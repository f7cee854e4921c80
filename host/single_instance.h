#pragma once

#include "app/models/durations.h"
#include "host/instance_lock.h"

#include <QLocalServer>
#include <QObject>

#include <memory>

namespace nubrela::host {

// One running copy per home and profile: two copies of one profile would poll every unit twice
// and write the same stores at once, while two profiles share nothing. The first copy holds a
// lock in the profile's data folder, so that two logins of one home (each with a runtime folder
// of its own) still find each other, and listens on a per-user local socket; a later copy asks it
// to come forward and ends, and says why where it cannot reach it.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        first,            // this copy runs; it listens for later ones
        raisedRunningOne, // another copy runs here and was asked to raise its window
        runningElsewhere, // another copy holds the lock but cannot be reached: another login
    };

    explicit SingleInstance(Durations durations = Durations::product(), QObject *parent = nullptr);

    // `profileName` is empty for the standard profile; `dataFolder` is where the profile keeps
    // its data (the lock goes there), empty for the per-user runtime folder.
    Claim claim(const QString &profileName = {}, const QString &dataFolder = {});
    // Who holds the lock, once claim() answered runningElsewhere; nullopt when it names nobody.
    const std::optional<InstanceLock::Holder> &otherCopy() const { return m_otherCopy; }

    // The lock file's name inside the profile's data folder.
    static constexpr const char *lockFileName = "nubrela.lock";

Q_SIGNALS:
    void raiseRequested();

private:
    bool askRunningCopyToRaise(const QString &name);
    void listen(const QString &name);

    Durations m_durations;
    std::unique_ptr<InstanceLock> m_lock;
    QLocalServer m_server;
    std::optional<InstanceLock::Holder> m_otherCopy;
};

} // namespace nubrela::host
