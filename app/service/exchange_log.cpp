/*
 * Turns the outcome of an exchange into one line of log text. logExchange builds the unit's base
 * address from the configuration, reduces it with addressForLog, and words either the answer's
 * status, type and size or, through toString, the reason there was none. Nothing is kept between
 * calls.
 */
#include "app/service/exchange_log.h"

#include "app/models/log_categories.h"
#include "app/service/unit_addresses.h"

namespace nubrela {

QString addressForLog(const QUrl &url) {
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString(QUrl::FullyEncoded);
}

QString toString(ExchangeFailure failure) {
    switch (failure) {
    case ExchangeFailure::timedOut: return QStringLiteral("no whole answer within the time limit");
    case ExchangeFailure::refused: return QStringLiteral("connection refused");
    case ExchangeFailure::hostNotFound: return QStringLiteral("host not found");
    case ExchangeFailure::connection: return QStringLiteral("connection failed");
    case ExchangeFailure::tls: return QStringLiteral("TLS handshake failed or certificate refused");
    case ExchangeFailure::certificateChanged:
        return QStringLiteral("another key than the pinned one answered, nothing sent");
    case ExchangeFailure::protocol: return QStringLiteral("unreadable answer or too many redirects");
    case ExchangeFailure::malformedText: return QStringLiteral("the address does not parse, nothing sent");
    case ExchangeFailure::other: return QStringLiteral("cancelled");
    }
    // Reached only by a value that no case names; the switch has no default, so a compiler can
    // warn when a new enumerator lacks its case.
    return QStringLiteral("cancelled");
}

void logExchange(const char *operation, const Configuration &config, const ExchangeOutcome &outcome,
                 const QString &result) {
    if (!lcService().isInfoEnabled()) return;
    // The base address, never the request's with its query; a host text that does not parse may
    // be anything the operator typed, so it is not repeated.
    const std::optional<QUrl> base = buildBaseUri(config);
    const QString unit = base ? addressForLog(*base) : QStringLiteral("an address that does not parse");
    const UnitAnswer *answered = outcome.answer();
    // Without an answer the outcome has to hold a failure, which is dereferenced here.
    const QString answer =
        answered ? QStringLiteral("HTTP %1, %2, %3 bytes")
                       .arg(QString::number(answered->statusCode),
                            answered->contentType.isEmpty() ? QStringLiteral("no content type")
                                                            : QString::fromLatin1(answered->contentType),
                            QString::number(answered->body.size()))
                 : toString(*outcome.failure());
    // All the texts go into one arg call, which replaces the markers in a single pass: a system
    // named "50%1" stays as typed instead of having a later value put into it.
    qCInfo(lcService).noquote() << QStringLiteral("%1 of \"%2\" at %3: %4 -> %5")
                                       .arg(QLatin1String(operation), config.name(), unit, answer, result);
}

} // namespace nubrela
