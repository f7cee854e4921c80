#pragma once

#include "watch/watch_options.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <memory>

namespace nubrela {

class StallProbe;

// The watcher at work: the same status monitor, tracking and durability as a desk, over the
// watcher's own stores, with no notification server, badge or sound; its commits go to the room.
class WatchService : public QObject {
    Q_OBJECT
public:
    explicit WatchService(WatchOptions options, QObject *parent = nullptr);
    ~WatchService() override;

    // Loads (or imports) the units and starts watching; false with the reason when it cannot.
    QCoro::Task<bool> start(QString *error);
    // Keeps the broker password in the credential file.
    QCoro::Task<bool> storeBrokerPassword(QString password, QString *error);
    // Publishes "offline", waits (briefly) for the broker to take it, disconnects; then finished().
    void stop();

Q_SIGNALS:
    void finished();

private:
    struct Parts;
    QCoro::Task<bool> loadUnits(QString *error);
    QCoro::Task<QString> watcherId();

    WatchOptions m_options;
    std::unique_ptr<Parts> m;
    std::unique_ptr<StallProbe> m_stallProbe;
    bool m_stopped = false;
    QString m_lastConnectionFailure;
};

} // namespace nubrela
