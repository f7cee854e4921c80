#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

#include <memory>

namespace nubrela {

// The root certificates a chain is verified against when the TLS library has not done it (a resumed
// session): parsed once into a store that every thread shares. Reading the system's roots costs tens
// of milliseconds, far more than the exchange it would be done for, so they are read once per process.
class SystemRoots {
public:
    // The roots to verify against now: the system's and the default configuration's own, which the
    // program may change; the store is made again only when those change.
    static std::shared_ptr<const SystemRoots> current();
    // How many times the system's roots have been read in this process.
    static int timesRead();

    // generation tells one set of roots from the next, so that nothing judged under one is reused
    // under another.
    explicit SystemRoots(const QList<QSslCertificate> &roots, quint64 generation = 0);
    ~SystemRoots();
    SystemRoots(const SystemRoots &) = delete;
    SystemRoots &operator=(const SystemRoots &) = delete;

    // Whether the chain (the peer's own certificate first) leads to one of the roots, is valid now,
    // is meant for a server and names host (a name or an address).
    bool verifies(const QList<QSslCertificate> &chain, const QString &host) const;
    quint64 generation() const { return m_generation; }

private:
    struct Store;
    std::unique_ptr<Store> m_store;
    quint64 m_generation;
};

} // namespace nubrela
