/*
 * Works out the exact text that each step stores for a system, and finds the step again from a
 * stored text. Nothing is remembered between calls, so a process started after a kill can rebuild
 * what an earlier one wrote. The reverse functions read a step number out of the text, build that
 * step's text afresh and accept only an exact match.
 */
#include "tools/store-stress/alert_steps.h"

#include "app/models/json_text.h"

namespace nubrela::stress {
namespace {

// From about 70 kB to 340 kB, so that a kill often lands inside a write; the older release's
// lists are long, so that a kill can land inside their move too.
int entriesAt(qint64 step) {
    // Step 8 gives 500 + 1 * 300 = 800 entries; later steps range from 500 to 2300, so the length
    // changes from one step to the next.
    return step == 0 ? 5000 : 500 + int(step % 7) * 300;
}

} // namespace

QString alertSystemId(int system) {
    return QStringLiteral("stress-system-%1").arg(system);
}

int systemOfStep(qint64 step) {
    return int(step % kAlertSystems);
}

// Walks back at most one full cycle: for system 4 and step 9 it passes 9 to 5 (systems 3, 2, 1, 0,
// 5) and returns 4.
qint64 lastStepOf(int system, qint64 step) {
    for (qint64 s = step; s >= 1; --s)
        if (systemOfStep(s) == system) return s;
    return 0;
}

QString unreadTextAt(int system, qint64 step) {
    Json list = Json::array();
    const int count = entriesAt(step);
    for (int i = 0; i < count; ++i)
        list.push_back(Json{{"systemId", alertSystemId(system).toStdString()},
                            {"systemName", "Sistema " + std::to_string(system)},
                            {"id", i + 1},
                            {"device", "Sensore " + std::to_string(i)},
                            {"state", "ALLARME"},
                            {"step", step},
                            {"of", count}});
    return compactJson(list);
}

QString stateTextAt(int system, qint64 step) {
    return compactJson(
        Json::array({QStringLiteral("%1|step|%2").arg(alertSystemId(system)).arg(step).toStdString()}));
}

qint64 stepOfUnreadText(int system, const QString &text) {
    const std::optional<Json> list = parseJson(text);
    if (!list || !list->is_array() || list->empty() || !list->front().is_object()) return -1;
    const Json &first = list->front();
    if (!first.contains("step") || !first["step"].is_number_integer()) return -1;
    const qint64 step = first["step"].get<qint64>();
    // A negative step could give a negative entry count, so it is refused before any text is built
    // from it.
    if (step < 0) return -1;
    return text == unreadTextAt(system, step) ? step : -1;
}

qint64 stepOfStateText(int system, const QString &text) {
    const std::optional<Json> set = parseJson(text);
    if (!set || !set->is_array() || set->size() != 1 || !set->front().is_string()) return -1;
    const QString signature = QString::fromStdString(set->front().get<std::string>());
    const QString prefix = alertSystemId(system) + QStringLiteral("|step|");
    if (!signature.startsWith(prefix)) return -1;
    bool numeric = false;
    const qint64 step = signature.mid(prefix.size()).toLongLong(&numeric);
    // The comparison also refuses other spellings of a number: "07" reads as 7, but the text of
    // step 7 has no leading zero.
    return numeric && text == stateTextAt(system, step) ? step : -1;
}

} // namespace nubrela::stress
