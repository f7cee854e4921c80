#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace nubrela {

struct SecureReadResult {
    enum class Status { found, absent, error };

    Status status = Status::absent;
    QString text;  // the stored text when found
    QString error; // a reason fit for the operator when status is error; never holds the secret

    bool found() const { return status == Status::found; }
    bool absent() const { return status == Status::absent; }
    bool failed() const { return status == Status::error; }

    static SecureReadResult foundText(QString text) { return {Status::found, std::move(text), {}}; }
    static SecureReadResult nothingStored() { return {Status::absent, {}, {}}; }
    static SecureReadResult failure(QString reason) { return {Status::error, {}, std::move(reason)}; }
};

struct SecureStoreResult {
    bool ok = false;
    QString error; // why it failed; empty on success

    explicit operator bool() const { return ok; }

    static SecureStoreResult success() { return {true, {}}; }
    static SecureStoreResult failure(QString reason) { return {false, std::move(reason)}; }
};

// The platform's protected store for secrets: one text per key. Operations on one store complete
// in the order they were started, so the last write started is the value that stays. When no
// secure store is available an operation fails with a reason, promptly; it never falls back to
// storing the secret unprotected.
class SecureStore {
public:
    virtual ~SecureStore() = default;

    virtual QCoro::Task<SecureReadResult> read(QString key) = 0;
    virtual QCoro::Task<SecureStoreResult> write(QString key, QString text) = 0;
    // Removing a missing key succeeds.
    virtual QCoro::Task<SecureStoreResult> remove(QString key) = 0;
};

} // namespace nubrela
