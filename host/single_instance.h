#pragma once

#include <QLocalServer>
#include <QLockFile>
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
    explicit SingleInstance(QObject *parent = nullptr);

    // True when this process is the only copy (it then listens for later ones); false when
    // another copy is running and was asked to raise its window. `profileName` is empty for the
    // standard profile; `dataFolder` is where the profile keeps its data (the lock goes there),
    // empty for the per-user runtime folder.
    bool claim(const QString &profileName = {}, const QString &dataFolder = {});

    // The lock file's name inside the profile's data folder.
    static constexpr const char *lockFileName = "nubrela.lock";

Q_SIGNALS:
    void raiseRequested();

private:
    bool askRunningCopyToRaise(const QString &name, int attempts);

    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};

} // namespace nubrela::host
