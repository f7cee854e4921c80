/*
 * Keeps the latest probe result per system in a hash, together with times that outlast a single
 * probe. Recording updates an entry in place, so what one probe does not set survives from earlier
 * ones.
 */
#include "app/monitoring/probe_reasons.h"

namespace nubrela {

void ProbeReasons::record(const QString &configId, const ProbeOutcome &outcome, const QDateTime &at) {
    ProbeReason &reason = m_reasons[configId];
    reason.status = outcome.status;
    reason.failure = outcome.failure;
    // Failures at 10:00 and 10:05 leave the first failure at 10:00.
    if (outcome.status == ConfigMonitorStatus::ok)
        reason.lastGoodAt = at;
    else if (!reason.firstFailedAt.isValid())
        reason.firstFailedAt = at;
    if (outcome.status == ConfigMonitorStatus::ok &&
        outcome.certificate.verdict == CertificateVerdict::firstUse)
        reason.pinnedOnFirstUse = outcome.certificate.presented;
}

std::optional<ProbeReason> ProbeReasons::reasonFor(const QString &configId) const {
    const auto it = m_reasons.constFind(configId);
    if (it == m_reasons.constEnd()) return std::nullopt;
    return *it;
}

void ProbeReasons::forget(const QString &configId) {
    m_reasons.remove(configId);
}

} // namespace nubrela
