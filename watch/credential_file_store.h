#pragma once

#include "app/platform/secure_store.h"

#include <QString>

namespace nubrela {

// The watcher's secrets (the units' list with their logins, the broker password) in one JSON
// file of its own, readable by its owner only, in a folder only its owner may enter. A service
// has no desktop keyring to ask; the file is what is left where systemd's encrypted credentials
// cannot be used. Every write replaces the file whole (a crash leaves the old or the new one);
// an unreadable file is an error, never an empty store that the next write would overwrite.
class CredentialFileStore final : public SecureStore {
public:
    explicit CredentialFileStore(QString path);

    QCoro::Task<SecureReadResult> read(QString key) override;
    QCoro::Task<SecureStoreResult> write(QString key, QString text) override;
    QCoro::Task<SecureStoreResult> remove(QString key) override;

    const QString &path() const { return m_path; }

private:
    SecureStoreResult change(const QString &key, const std::optional<QString> &text);

    QString m_path;
};

// Secrets handed over by systemd (LoadCredential= / LoadCredentialEncrypted=): the named file in
// $CREDENTIALS_DIRECTORY, or nullopt when there is none.
std::optional<QString> systemdCredential(const QString &name);

} // namespace nubrela
