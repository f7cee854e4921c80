#pragma once

#include <QObject>

class QSocketNotifier;

namespace nubrela {

// SIGTERM and SIGINT as a Qt signal on the main thread: the handler only writes a byte into a
// socket pair, which is all a signal handler may safely do.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void terminationRequested();

private:
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace nubrela
