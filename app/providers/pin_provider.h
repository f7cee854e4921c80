#pragma once

#include "app/platform/secure_store.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace nubrela {

// Holds the access PIN. Every change updates the held value at once, then the secure store, and
// emits changed() only once the store has finished successfully. A load that was started before a
// change never undoes it: what that load reads is older than the change.
class PinProvider : public QObject {
    Q_OBJECT
public:
    // Starts loadPin() without waiting for it. The store must outlive the provider.
    explicit PinProvider(SecureStore &secureStore, QObject *parent = nullptr);

    const std::optional<QString> &pin() const { return m_pin; }
    bool hasPin() const { return m_pin.has_value(); }
    // Compares with the held value, character for character; never reads the store.
    bool checkPin(const QString &candidate) const;

    // Each fails with the store's reason when the store does; a failed load keeps the held PIN.
    QCoro::Task<SecureStoreResult> loadPin();
    QCoro::Task<SecureStoreResult> setPin(QString pin);
    QCoro::Task<SecureStoreResult> removePin();

Q_SIGNALS:
    void changed();

private:
    SecureStore &m_secureStore;
    std::optional<QString> m_pin;
    quint64 m_changesMade = 0;
};

} // namespace nubrela
