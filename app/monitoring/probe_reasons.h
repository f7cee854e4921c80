#pragma once

#include "app/service/unit_failure.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

namespace nubrela {

// Why a system's last status probe was not good, and when the unit last answered "enabled".
struct ProbeReason {
    ConfigMonitorStatus status = ConfigMonitorStatus::unknown;
    UnitFailure failure{};  // kind none when the last probe was good
    QDateTime lastGoodAt{}; // invalid while no probe of this run was good
    // The certificate a good probe of this run pinned on first use; said once, on the card.
    PresentedCertificate pinnedOnFirstUse{};
    QDateTime firstFailedAt{}; // the first probe of this run that was not good

    // Since when the unit has not answered well: its last good answer or, for a unit that has
    // not answered well since the program started, its first failed probe.
    QDateTime troubleSince() const { return lastGoodAt.isValid() ? lastGoodAt : firstFailedAt; }

    bool operator==(const ProbeReason &) const = default;
};

// The monitor's reasons, one per system, kept beside its statuses and committed with them. They
// live in memory only and hold nothing secret: a failure kind, an HTTP status code and a time.
class ProbeReasons {
public:
    void record(const QString &configId, const ProbeOutcome &outcome, const QDateTime &at);
    std::optional<ProbeReason> reasonFor(const QString &configId) const;
    void forget(const QString &configId);
    // A reason found elsewhere (a control room's watcher), taken as it is.
    void set(const QString &configId, ProbeReason reason) { m_reasons.insert(configId, reason); }

private:
    QHash<QString, ProbeReason> m_reasons;
};

} // namespace nubrela
