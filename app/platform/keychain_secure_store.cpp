/*
 * Reads, writes and removes secret texts through QtKeychain. Each operation creates a job on the
 * heap and hands it to runJob, which starts it, waits for its end or the time limit, takes care of
 * its deletion and returns a plain JobOutcome. That outcome is then turned into a result for the
 * caller, and failures are logged with the key and a readable reason.
 */
#include "app/platform/keychain_secure_store.h"

#include "app/models/log_categories.h"
#include "app/models/signal_wait.h"
#include "app/platform/secret_service_lock.h"

#include <qt6keychain/keychain.h>

namespace nubrela {

namespace {

// After a timeout the error still says NoError, because the job never reported one. Code that
// reads an outcome must therefore check timedOut first.
struct JobOutcome {
    bool timedOut = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QString text;
};

QString reasonFor(const JobOutcome &outcome) {
    if (outcome.timedOut) return QStringLiteral("The secure store did not answer in time.");
    switch (outcome.error) {
    case QKeychain::NoBackendAvailable:
        return QStringLiteral("No secure store is available on this system (no Secret Service is running).");
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return QStringLiteral("The secure store is locked or refused access.");
    case QKeychain::NotImplemented:
        return QStringLiteral("The secure store is not supported on this system.");
    default: return QStringLiteral("The secure store failed: %1").arg(outcome.errorString);
    }
}

// Runs one keychain job to its end or to the time limit. A job that outlives the limit is left to
// delete itself whenever its backend finally answers.
QCoro::Task<JobOutcome> runJob(QKeychain::Job *job, std::chrono::milliseconds timeLimit) {
    // The job must outlive its finished signal, since its error and text are read afterwards.
    job->setAutoDelete(false);
    // With the fallback on, QtKeychain could store the text unencrypted when no keychain is
    // available.
    job->setInsecureFallback(false);
    job->start();
    const auto finished = co_await waitForSignal(job, &QKeychain::Job::finished, timeLimit);
    JobOutcome outcome;
    if (!finished) {
        outcome.timedOut = true;
        // The job is still running and cannot be deleted yet; from here on it owns itself. A write
        // that timed out may therefore still take effect after the caller was told it failed.
        job->setAutoDelete(true);
        co_return outcome;
    }
    outcome.error = job->error();
    outcome.errorString = job->errorString();
    // Only a read job carries text; for writes and removals the field stays empty.
    if (auto *readJob = qobject_cast<QKeychain::ReadPasswordJob *>(job)) outcome.text = readJob->textData();
    // Deleted through the event loop, because this coroutine may have been resumed from inside the
    // job's own finished signal.
    job->deleteLater();
    co_return outcome;
}

// The key names what was stored; the text itself never reaches the log.
void logFailure(const char *action, const QString &key, const QString &reason) {
    qCWarning(lcPlatform).noquote()
        << QStringLiteral("secure store: %1 \"%2\" failed: %3").arg(QLatin1String(action), key, reason);
}

// Shared ending of write and remove. missingIsSuccess decides whether an entry that was not found
// counts as done or as an error.
SecureStoreResult storeResult(const char *action, const QString &key, const JobOutcome &outcome,
                              bool missingIsSuccess) {
    if (!outcome.timedOut && (outcome.error == QKeychain::NoError ||
                              (missingIsSuccess && outcome.error == QKeychain::EntryNotFound)))
        return SecureStoreResult::success();
    logFailure(action, key, reasonFor(outcome));
    return SecureStoreResult::failure(reasonFor(outcome));
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString serviceName, std::chrono::milliseconds timeLimit)
    : m_serviceName(std::move(serviceName))
    , m_timeLimit(timeLimit) {}

// Has three endings: the text, nothing stored, or a failure. Callers may treat only the second as
// an empty store.
QCoro::Task<SecureReadResult> KeychainSecureStore::read(QString key) {
    auto *job = new QKeychain::ReadPasswordJob(m_serviceName);
    job->setKey(key);
    const JobOutcome outcome = co_await runJob(job, m_timeLimit);
    if (!outcome.timedOut && outcome.error == QKeychain::NoError)
        co_return SecureReadResult::foundText(outcome.text);
    if (!outcome.timedOut && outcome.error == QKeychain::EntryNotFound) {
        // Taking a locked store's silence for "nothing stored" would let the next save replace
        // the operator's list with one built without it.
        if (co_await secretServiceDefaultCollectionLocked()) {
            const QString reason = QStringLiteral("The secure store is locked or refused access.");
            logFailure("reading", key, reason);
            co_return SecureReadResult::failure(reason);
        }
        co_return SecureReadResult::nothingStored();
    }
    logFailure("reading", key, reasonFor(outcome));
    co_return SecureReadResult::failure(reasonFor(outcome));
}

QCoro::Task<SecureStoreResult> KeychainSecureStore::write(QString key, QString text) {
    auto *job = new QKeychain::WritePasswordJob(m_serviceName);
    job->setKey(key);
    job->setTextData(text);
    // Passes false: a missing entry is no valid outcome of a write.
    co_return storeResult("writing", key, co_await runJob(job, m_timeLimit), false);
}

QCoro::Task<SecureStoreResult> KeychainSecureStore::remove(QString key) {
    auto *job = new QKeychain::DeletePasswordJob(m_serviceName);
    job->setKey(key);
    // Passes true: removing a key that is not there already leaves the wanted state, so repeating
    // a removal succeeds.
    co_return storeResult("removing", key, co_await runJob(job, m_timeLimit), true);
}

} // namespace nubrela
