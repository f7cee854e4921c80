#include "app/monitoring/alert_order.h"

#include <algorithm>
#include <vector>

namespace nubrela {

UnreadAlertList sortedByTimeDescending(UnreadAlertList alerts) {
    // Each time read once: read at every comparison it would be looked for in the text again.
    struct Keyed {
        QString time;
        qsizetype index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(std::size_t(alerts.size()));
    for (qsizetype i = 0; i < alerts.size(); ++i)
        keyed.push_back({alerts[i].memberText("time").value_or(QString()), i});
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const Keyed &a, const Keyed &b) { return a.time > b.time; });
    UnreadAlertList sorted;
    sorted.reserve(alerts.size());
    for (const Keyed &key : keyed) sorted.append(alerts[key.index]);
    return sorted;
}

} // namespace nubrela
