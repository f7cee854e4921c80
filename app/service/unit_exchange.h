#pragma once

#include "app/models/certificate_trust.h"
#include "app/service/answer_classification.h"
#include "app/service/certificate_check.h"
#include "app/service/connect_race.h"
#include "app/service/request_headers.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>
#include <variant>

namespace nubrela {

struct ExchangeRequest {
    QUrl url;
    RequestHeaders headers;
    // The configured unit: the only place a certificate that fails verification is accepted, and
    // the only place the web server's credentials are sent to.
    QString unitHost;
    qint64 unitPort = 0;
    std::chrono::milliseconds timeLimit{0}; // the whole exchange, redirects included
    // A host's next address is tried this long after the one before, while the earlier ones still
    // try; the first connected wins.
    std::chrono::milliseconds connectAttemptDelay{250};
    // The addresses of a host name, when the caller knows them; otherwise the system resolver's.
    HostAddressBook knownAddresses{};
    // What the unit's own host and port may present beyond a certificate that verifies.
    CertificateTrust trust{};
    // The first request may go on the connection opened ahead for its address (connection_ahead.h):
    // set for the status check the connection was opened for, so that no other exchange uses it up.
    bool takesConnectionAhead = false;
};

// How an exchange ended: the answer read in full, or why none came; never both.
struct ExchangeOutcome {
    std::variant<UnitAnswer, ExchangeFailure> result;
    // The configured unit's certificate on the last connection to it.
    CertificateCheck certificate;

    // Null when no answer arrived in full.
    const UnitAnswer *answer() const { return std::get_if<UnitAnswer>(&result); }
    // Set exactly when no answer arrived.
    std::optional<ExchangeFailure> failure() const {
        if (const auto *failure = std::get_if<ExchangeFailure>(&result)) return *failure;
        return std::nullopt;
    }
};
inline constexpr int kMaxRedirects = 5;

// True when url goes to the configured unit itself: host equal without regard to case, same port.
bool isConfiguredUnit(const QUrl &url, const QString &unitHost, qint64 unitPort);

// One GET with its own client, closed on every path; redirects followed by hand.
QCoro::Task<ExchangeOutcome> exchangeWithUnit(ExchangeRequest request);

} // namespace nubrela
