#pragma once

#include "app/monitoring/alert_signature.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace nubrela {

class PreferencesStore;

// A desk's reads that its broker has not acknowledged yet, per unit, kept with the desk's alert
// data: a read made while the broker is gone is not lost when the desk closes, and goes out at
// the next connection. A report may go out twice (once from the session the library kept, once
// again at the connection); the room merges reads, so twice changes nothing.
class UnsentReads {
public:
    // The store must outlive this.
    explicit UnsentReads(PreferencesStore &preferences);

    // Kept (and stored) before the report goes out.
    void add(const QString &unitId, const AlertSignatureSet &signatures);
    // A report of these signatures went out under the message id.
    void sent(int messageId, const QString &unitId, const AlertSignatureSet &signatures);
    // The broker has taken the message: its signatures are no longer kept.
    void acknowledged(int messageId);
    // What is still unsent for each of the units that has any (read from the store once per unit).
    QHash<QString, AlertSignatureSet> pending(const QStringList &unitIds);

private:
    struct Report {
        QString unitId;
        AlertSignatureSet signatures;
    };

    AlertSignatureSet &of(const QString &unitId);
    void store(const QString &unitId);

    PreferencesStore &m_preferences;
    QHash<QString, AlertSignatureSet> m_unsent;
    QHash<int, Report> m_inFlight;
};

} // namespace nubrela
