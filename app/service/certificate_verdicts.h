#pragma once

#include "app/models/certificate_trust.h"
#include "app/service/certificate_check.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QString>

#include <functional>

namespace nubrela {

// Everything a certificate decision depends on: the address it was met at and whether that is the
// configured unit's own, the certificate (its fingerprint), the trust and the roots it was judged
// under. A pin, the choice to pin on first use or the roots that change give another key, never
// the old verdict.
struct VerdictKey {
    QString host;
    quint16 port = 0;
    bool isConfiguredUnit = false;
    QByteArray fingerprintSha256;
    CertificateTrust trust;
    quint64 rootsGeneration = 0;
};

// The decisions already taken on the certificates the units presented, so that a resumed session of
// the same unit with the same certificate and trust is not judged again. Shared by every network
// thread; the oldest decisions go first beyond its limit, and a decision lasts only while the
// certificate it was taken on is within its validity.
class CertificateVerdicts {
public:
    // The one set of the process.
    static CertificateVerdicts &shared();

    using Judge = std::function<CertificateCheck()>;
    // The decision kept for the key while now is before validUntil; otherwise judge's, kept.
    CertificateCheck judged(const VerdictKey &key, const QDateTime &validUntil, const Judge &judge);
    // Keeps a decision taken elsewhere (a full handshake's).
    void keep(const VerdictKey &key, const QDateTime &validUntil, const CertificateCheck &check);
    void clear();

    // How many times judged() had to call its judge.
    quint64 judgements() const;

    // Enough for every unit an operator watches, under a pin change or two; beyond it, the oldest go.
    static constexpr qsizetype kMaxVerdicts = 2048;

private:
    struct Entry {
        CertificateCheck check;
        QDateTime validUntil;
        quint64 keptAt = 0;
    };
    static QString keyText(const VerdictKey &key);

    mutable QMutex m_mutex;
    QHash<QString, Entry> m_verdicts;
    quint64 m_keeps = 0;
    quint64 m_judgements = 0;
};

} // namespace nubrela
