#pragma once
// The alert data an earlier release left in the INI file, which the preferences store moves to its
// database at opening: every alert of each unit already seen, and a number of them unread.

#include "app/models/configuration.h"
#include "app/models/json_text.h"
#include "app/monitoring/alert_signature.h"
#include "app/platform/store_keys.h"
#include "app/service/unit_web_service.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QSettings>

#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

namespace nubrela::bench {

inline QCoro::Task<> fetchAllAlerts(const ConfigurationList &configs, const QSet<QString> &skipped,
                                    std::map<QString, AlertPollResult> &results) {
    // As many at once as a cycle asks: more would stand in the resident size as set-up's own.
    constexpr std::size_t kAtOnce = 8;
    std::vector<std::pair<QString, QCoro::Task<AlertPollResult>>> fetches;
    for (const Configuration &config : configs) {
        if (skipped.contains(config.id())) continue;
        fetches.emplace_back(config.id(), fetchRecentAlerts(config));
        if (fetches.size() < kAtOnce) continue;
        for (auto &[id, fetch] : fetches) results[id] = co_await fetch;
        fetches.clear();
    }
    for (auto &[id, fetch] : fetches) results[id] = co_await fetch;
}

// unreadOf(i): how many of the i-th unit's alerts are unread.
inline void seedSeenAlerts(QSettings &settings, const ConfigurationList &configs,
                           const QSet<QString> &skipped, const std::function<int(int)> &unreadOf) {
    std::map<QString, AlertPollResult> fetchedById;
    QCoro::waitFor(fetchAllAlerts(configs, skipped, fetchedById));
    for (int index = 0; index < configs.size(); ++index) {
        const Configuration &config = configs.at(index);
        if (skipped.contains(config.id())) continue;
        // Each unit stamped its alerts when it started: what it sends is what was seen last.
        const AlertPollResult &result = fetchedById[config.id()];
        const AlertList &fetched = result.alerts;
        if (fetched.empty()) throw std::runtime_error("a simulated unit sent no alerts");
        Json set = Json::array();
        for (const QString &s : alertSignatureSet(fetched)) set.push_back(s.toStdString());
        settings.setValue(store_keys::alertStateKey(config.id()), compactJson(set));
        const int unread = unreadOf(index);
        Json entries = Json::array();
        for (int i = 0; i < unread; ++i)
            entries.push_back(
                unreadEntryFor(config.id(), config.name(), fetched[std::size_t(i) % fetched.size()])
                    .toJson());
        if (unread > 0) settings.setValue(store_keys::unreadAlertsKey(config.id()), compactJson(entries));
    }
    settings.sync();
}

} // namespace nubrela::bench
