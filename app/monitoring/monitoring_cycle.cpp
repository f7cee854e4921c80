#include "app/monitoring/monitoring_cycle.h"

#include "app/models/log_categories.h"
#include "app/monitoring/alert_tracking.h"
#include "app/providers/certificate_pins.h"
#include "app/providers/configuration_provider.h"
#include "app/service/unit_web_service.h"

#include <QHash>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace nubrela {
namespace {

// Two systems on the same host and port are one unit to the network, whatever their scheme.
QString unitAddress(const Configuration &config) {
    return config.url().trimmed().toLower() + QLatin1Char(':') + QString::number(config.port());
}

// Shared by the cycle's workers, which all run on the one thread and touch it between waits.
struct CycleWork {
    explicit CycleWork(CycleRequest r)
        : request(std::move(r)) {}

    CycleRequest request;
    qsizetype length = 0;
    QList<QList<qsizetype>> units; // list positions per unit, units in order of first appearance
    qsizetype nextUnit = 0;
    bool stopped = false; // the list changed length, or an operation failed
    std::vector<QString> ids;
    std::vector<std::optional<ProbeOutcome>> probes;
    bool foundNewAlerts = false;

    const ConfigurationList &list() const { return request.configurations.configurations(); }
    bool listUnchanged() const { return list().size() == length; }
    bool stillListed(const QString &id) const {
        return std::any_of(list().cbegin(), list().cend(),
                           [&](const Configuration &c) { return c.id() == id; });
    }
};

QCoro::Task<> askConfiguration(std::shared_ptr<CycleWork> work, qsizetype index, Configuration config) {
    const QString &id = config.id();
    work->ids[std::size_t(index)] = id;
    if (work->request.asked && !work->request.asked(id)) co_return;
    const Durations durations = work->request.durations;
    CertificatePins &pins = work->request.configurations.certificatePins();

    if (work->request.probesWanted && work->request.probesWanted()) {
        const CertificateTrust trust = co_await pins.trustFor(config);
        if (!work->stillListed(id)) co_return;
        const ProbeOutcome probe = co_await probeOutcomeWithRetry(config, durations, trust);
        if (!work->stillListed(id)) co_return;
        // A unit with no pin yet is pinned by its first good answer.
        if (probe.status == ConfigMonitorStatus::ok &&
            probe.certificate.verdict == CertificateVerdict::firstUse)
            co_await pins.pin(config, probe.certificate.presented);
        if (!work->stillListed(id)) co_return;
        work->probes[std::size_t(index)] = probe;
        if (work->request.statusAnswered) work->request.statusAnswered(id, probe);
    }
    if (!config.enableAlertNotifications()) co_return;

    const CertificateTrust trust = co_await pins.trustFor(config);
    if (!work->stillListed(id)) co_return;
    AlertFetchOutcome fetched = co_await fetchRecentAlertsChecked(config, durations, trust);
    // Deleted or imported away while its answer was on the way: its alerts would all be new
    // against the seen set just cleared, and its lists would be written under a dead id.
    if (!work->stillListed(id)) co_return;
    if (fetched.answered && fetched.certificate.verdict == CertificateVerdict::firstUse) {
        co_await pins.pin(config, fetched.certificate.presented);
        if (!work->stillListed(id)) co_return;
    }
    AlertPollResult result = std::move(fetched.result);
    AlertTracking &tracking = work->request.tracking;
    std::function<bool()> stillListed = [work, id] { return work->stillListed(id); };
    const int fresh =
        co_await tracking.notifyOnlyNewAlertsForConfig(config, std::move(result), std::move(stillListed));
    const bool heldBack = work->request.alertsHeldBack && work->request.alertsHeldBack(id);
    if (fresh > 0 && !heldBack) work->foundNewAlerts = true;
}

// Takes the next unit not yet asked until none is left; the systems of one unit one after another.
QCoro::Task<> askUnitsInTurn(std::shared_ptr<CycleWork> work) {
    try {
        while (!work->stopped && work->nextUnit < work->units.size()) {
            const QList<qsizetype> positions = work->units.at(work->nextUnit++);
            for (const qsizetype index : positions) {
                if (work->stopped) co_return;
                // A system added, removed or imported meanwhile ends the cycle without a commit;
                // the next tick starts a clean one over the new list.
                if (!work->listUnchanged()) {
                    work->stopped = true;
                    co_return;
                }
                co_await askConfiguration(work, index, work->list().at(index));
            }
        }
    } catch (...) {
        // An operation of another part failed: the whole cycle ends uncommitted.
        qCWarning(lcMonitoring).noquote()
            << "A monitoring cycle ended without its results:" << currentExceptionText();
        work->stopped = true;
    }
}

} // namespace

QCoro::Task<CycleOutcome> askEveryUnit(CycleRequest request) {
    auto work = std::make_shared<CycleWork>(std::move(request));
    const ConfigurationList &list = work->list();
    work->length = list.size();
    work->ids.resize(std::size_t(work->length));
    work->probes.resize(std::size_t(work->length));
    QHash<QString, qsizetype> unitOf;
    for (qsizetype index = 0; index < list.size(); ++index) {
        const QString address = unitAddress(list.at(index));
        const auto found = unitOf.constFind(address);
        if (found != unitOf.constEnd()) {
            work->units[*found].append(index);
        } else {
            unitOf.insert(address, work->units.size());
            work->units.append(QList<qsizetype>{index});
        }
    }

    const qsizetype workerCount = std::clamp<qsizetype>(work->request.durations.unitsAskedAtOnce, 1,
                                                        std::max<qsizetype>(1, work->units.size()));
    std::vector<QCoro::Task<>> workers;
    workers.reserve(std::size_t(workerCount));
    for (qsizetype i = 0; i < workerCount; ++i) workers.push_back(askUnitsInTurn(work));
    for (QCoro::Task<> &worker : workers) co_await worker;

    CycleOutcome outcome;
    outcome.complete = !work->stopped && work->listUnchanged();
    outcome.foundNewAlerts = work->foundNewAlerts;
    for (std::size_t index = 0; index < work->ids.size(); ++index) {
        if (work->probes[index]) {
            outcome.statuses.append({work->ids[index], work->probes[index]->status});
            outcome.probes.append({work->ids[index], *work->probes[index]});
        }
    }
    co_return outcome;
}

} // namespace nubrela
