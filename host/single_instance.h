#pragma once

#include <QLocalServer>
#include <QObject>

namespace nubrela::host {

// One running copy per user: two copies would poll every unit twice and write the same stores at
// once. The first copy listens on a per-user local socket; a later copy asks it to come forward
// and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject *parent = nullptr);

    // True when this process is the only copy and now listens; false when another copy answered
    // (and was asked to raise its window).
    bool claim();

Q_SIGNALS:
    void raiseRequested();

private:
    static QString serverName();
    QLocalServer m_server;
};

} // namespace nubrela::host
