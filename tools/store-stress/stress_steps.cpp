/*
 * Builds a list whose content depends on the step number alone, so that a separate process can
 * rebuild it and compare. listAfterStep replays applyStep from step 1, and matchingStep carries
 * that replay on while comparing encoded text. recordsConsistent checks a list without knowing its
 * step.
 */
#include "tools/store-stress/stress_steps.h"

namespace nubrela::stress {
namespace {

constexpr int kMaxRecords = 40;

Configuration record(int index, qint64 version) {
    Configuration::Fields fields;
    fields.id = QStringLiteral("6b1e0c2a-4f3d-4a5b-8c6d-%1").arg(index, 12, 10, QLatin1Char('0'));
    fields.name = QStringLiteral("Unit %1 v%2").arg(index).arg(version);
    fields.url = QStringLiteral("10.0.%1.1").arg(index);
    fields.port = 8000 + index;
    fields.username = QStringLiteral("admin");
    fields.password = QStringLiteral("pw-%1-%2").arg(index).arg(version);
    fields.enableAlertNotifications = index % 2 == 0;
    return Configuration(fields);
}

} // namespace

void applyStep(ConfigurationList &list, qint64 step) {
    // Steps 1, 5, 9 and so on append, so the 40th record arrives at step 157; step 158 then
    // changes index 158 % 40 = 38. An empty list needs an appending step first, because the modulo
    // below divides by the size.
    if (list.size() < kMaxRecords && step % 4 == 1) {
        list.append(record(int(list.size()), step));
        return;
    }
    const int index = int(step % list.size());
    list[index] = list[index].copyWith({.name = QStringLiteral("Unit %1 v%2").arg(index).arg(step),
                                        .password = QStringLiteral("pw-%1-%2").arg(index).arg(step)});
}

ConfigurationList listAfterStep(qint64 step) {
    ConfigurationList list;
    for (qint64 s = 1; s <= step; ++s) applyStep(list, s);
    return list;
}

qint64 matchingStep(const ConfigurationList &list, qint64 from, qint64 slack) {
    ConfigurationList expected = listAfterStep(from);
    const QString wanted = encodeConfigurations(list);
    for (qint64 s = from; s <= from + slack; ++s) {
        // The starting list already includes step from, so it must not be applied twice.
        if (s > from) applyStep(expected, s);
        if (encodeConfigurations(expected) == wanted) return s;
    }
    return -1;
}

bool recordsConsistent(const ConfigurationList &list) {
    for (int i = 0; i < list.size(); ++i) {
        // Takes the text after the last v: Unit 3 v17 gives 17.
        const QString version = list[i].name().section(QLatin1Char('v'), -1);
        if (list[i].password() != QStringLiteral("pw-%1-%2").arg(i).arg(version)) return false;
    }
    return true;
}

} // namespace nubrela::stress
