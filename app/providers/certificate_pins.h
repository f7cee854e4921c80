#pragma once

#include "app/models/certificate_trust.h"
#include "app/models/configuration.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <optional>

namespace nubrela {

class SecureStore;

// The certificate a system's unit was trusted with, for the host and port it was trusted at.
struct CertificatePin {
    QString host;
    qint64 port = 0;
    PresentedCertificate certificate;

    bool operator==(const CertificatePin &) const = default;
};

// The pinned certificates of the systems, one secure-store entry per system beside the list of
// systems (never in it, so never exported). A pin holds only for the host and port it was made
// at: a system moved elsewhere is trusted afresh. Each entry is read once and then held.
class CertificatePins {
public:
    // The store must outlive the pins.
    explicit CertificatePins(SecureStore &secureStore);

    // The system's pin, when one was made for the record's own host and port.
    QCoro::Task<std::optional<CertificatePin>> pinOf(Configuration config);
    // What a connection to the system may accept: its pin; first use while it has none; nothing
    // beyond verification while its entry cannot be read, so that an unread pin is never replaced.
    QCoro::Task<CertificateTrust> trustFor(Configuration config);
    // The same from what has been read already, for a decision that cannot wait; nothing beyond
    // verification for a system whose entry has not been read.
    CertificateTrust knownTrustFor(const Configuration &config) const;

    // Replaces the system's pin with this certificate, at the record's host and port.
    QCoro::Task<bool> pin(Configuration config, PresentedCertificate certificate);
    // Removing a missing pin succeeds.
    QCoro::Task<bool> forget(QString configId);

    static QString encode(const CertificatePin &pin);
    static std::optional<CertificatePin> decode(const QString &text);

private:
    struct Entry {
        bool read = false; // false: the store could not be read
        std::optional<CertificatePin> pin;
    };
    QCoro::Task<Entry> entryOf(QString configId);
    static std::optional<CertificatePin> pinAt(const Entry &entry, const Configuration &config);
    void changed(const QString &configId) { ++m_changes[configId]; }

    SecureStore &m_secureStore;
    QHash<QString, Entry> m_entries;   // by configuration id, once read or written
    QHash<QString, quint64> m_changes; // a read that started before a change is not kept
};

} // namespace nubrela
