// nubrela-store-stress MODE ...   (only inside a throw-away private session)
//   loop FROM          load, expect the list of step FROM (or one just after), then save step
//                      after step for ever, printing "saved S" once each save has completed
//   check FROM         load as a fresh start would; "complete S N" when the list is that of a
//                      step from FROM on, else the fault; exit 1 on a fault
//   load               "OUTCOME N" and the reason of a failure; exit 1 when the load failed
//   add NAME           load, add one record, save, read the secure store back; exit 1 when the
//                      record did not reach it
//   pref-write KEY TEXT  exit 1 when the preferences store refused the change
//   pref-read KEY      the text, or "(absent)"
//   alerts-seed        the alert data of step 0 in the INI file, as an older release left it, and
//                      no alert database
//   alerts-loop FROM   open the store, expect the alert data of step FROM (or the step after),
//                      write step FROM again and then step after step for ever, printing "saved S"
//                      once both keys of a step are stored
//   alerts-check FROM  open as a fresh start would; "complete S" when every system's unread list
//                      and signature set are whole and those of its write at or around FROM
//   alerts-notify, alerts-rule  the alert tracking itself, see alert_rule.h
#include "tests/support/private_session_guard.h"
#include "tools/store-stress/alert_rule.h"
#include "tools/store-stress/alert_steps.h"
#include "tools/store-stress/stress_steps.h"

#include "app/platform/keychain_secure_store.h"
#include "app/platform/local_preferences_store.h"
#include "app/platform/store_keys.h"
#include "app/providers/configuration_provider.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QSet>
#include <QSettings>

#include <chrono>
#include <cstdio>

using namespace nubrela;

namespace {

const char *outcomeName(ConfigurationLoadResult::Outcome outcome) {
    switch (outcome) {
    case ConfigurationLoadResult::Outcome::loaded: return "loaded";
    case ConfigurationLoadResult::Outcome::nothingStored: return "nothingStored";
    case ConfigurationLoadResult::Outcome::unreadable: return "unreadable";
    case ConfigurationLoadResult::Outcome::storeError: return "storeError";
    }
    return "?";
}

void say(const QString &line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

struct Stores {
    // A short backstop: a store that does not answer in time is a fault here, not a prompt.
    KeychainSecureStore secure{QString::fromLatin1(KeychainSecureStore::defaultServiceName),
                               std::chrono::seconds(10)};
    LocalPreferencesStore preferences;
    ConfigurationProvider provider{secure, preferences};
};

// The step the stored alert data stands at: every key must hold the text of its system's last
// write at `from`, of the write after it, or (for the step a loop writes again first) of the one
// before. -1 with the fault said otherwise.
qint64 alertStepReached(const PreferencesStore &store, qint64 from, QString *fault) {
    qint64 reached = from;
    for (int system = 0; system < stress::kAlertSystems; ++system) {
        QSet<qint64> allowed{stress::lastStepOf(system, from)};
        if (system == stress::systemOfStep(from + 1)) allowed.insert(from + 1);
        if (from >= 1 && system == stress::systemOfStep(from))
            allowed.insert(stress::lastStepOf(system, from - 1));
        const QString id = stress::alertSystemId(system);
        const std::pair<QString, qint64 (*)(int, const QString &)> keys[] = {
            {store_keys::unreadAlertsKey(id), &stress::stepOfUnreadText},
            {store_keys::alertStateKey(id), &stress::stepOfStateText},
        };
        for (const auto &[key, stepOf] : keys) {
            const std::optional<QString> text = store.readText(key);
            const qint64 step = text ? stepOf(system, *text) : -1;
            if (!allowed.contains(step)) {
                *fault = QStringLiteral("%1 holds %2")
                             .arg(key, !text      ? QStringLiteral("nothing")
                                       : step < 0 ? QStringLiteral("a damaged text")
                                                  : QStringLiteral("the text of step %1").arg(step));
                return -1;
            }
            if (step == from + 1) reached = from + 1;
        }
    }
    return reached;
}

QCoro::Task<bool> writeAlertStep(PreferencesStore &store, qint64 step) {
    const int system = stress::systemOfStep(step);
    const QString id = stress::alertSystemId(system);
    const bool unread =
        co_await store.writeText(store_keys::unreadAlertsKey(id), stress::unreadTextAt(system, step));
    const bool state =
        co_await store.writeText(store_keys::alertStateKey(id), stress::stateTextAt(system, step));
    co_return unread &&state;
}

int alertsSeed() {
    const QString iniPath = SettingsPreferencesStore().fileName();
    const QString database = LocalPreferencesStore::databasePathFor(iniPath);
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(database + suffix);
    QSettings ini(iniPath, QSettings::IniFormat);
    for (int system = 0; system < stress::kAlertSystems; ++system) {
        const QString id = stress::alertSystemId(system);
        ini.setValue(store_keys::unreadAlertsKey(id), stress::unreadTextAt(system, 0));
        ini.setValue(store_keys::alertStateKey(id), stress::stateTextAt(system, 0));
    }
    ini.sync();
    if (ini.status() != QSettings::NoError) return say(QStringLiteral("the INI file was not written")), 1;
    say(QStringLiteral("seeded"));
    return 0;
}

int alertsLoop(qint64 from) {
    LocalPreferencesStore store;
    QString fault;
    qint64 step = alertStepReached(store, from, &fault);
    if (step < 0) return say(QStringLiteral("unexpected alert data: %1").arg(fault)), 4;
    for (step = std::max<qint64>(step, 1);; ++step) {
        if (!QCoro::waitFor(writeAlertStep(store, step)))
            return say(QStringLiteral("step %1 was not stored").arg(step)), 5;
        say(QStringLiteral("saved %1").arg(step));
    }
}

int alertsCheck(qint64 from) {
    LocalPreferencesStore store;
    QString fault;
    const qint64 step = alertStepReached(store, from, &fault);
    if (step < 0) return say(QStringLiteral("damaged: %1").arg(fault)), 1;
    say(QStringLiteral("complete %1 %2").arg(step).arg(stress::kAlertSystems));
    return 0;
}

int loop(qint64 from) {
    Stores stores;
    const auto loaded = QCoro::waitFor(stores.provider.loadConfigurations());
    if (!loaded.ok()) return say(QStringLiteral("load failed: %1").arg(loaded.error)), 3;
    qint64 step = stress::matchingStep(stores.provider.configurations(), from, 2);
    if (step < 0) return say(QStringLiteral("unexpected list")), 4;
    ConfigurationList mine = stores.provider.configurations();
    for (;;) {
        ++step;
        const qsizetype before = mine.size();
        stress::applyStep(mine, step);
        if (mine.size() > before)
            stores.provider.addConfiguration(mine.last());
        else
            stores.provider.updateConfiguration(mine[step % mine.size()]);
        QCoro::waitFor(stores.provider.saveConfigurations());
        const auto back = QCoro::waitFor(stores.secure.read(store_keys::configurations));
        if (!back.found() || back.text != encodeConfigurations(mine))
            return say(QStringLiteral("save of step %1 did not reach the store").arg(step)), 5;
        say(QStringLiteral("saved %1").arg(step));
    }
}

int check(qint64 from) {
    Stores stores;
    const auto loaded = QCoro::waitFor(stores.provider.loadConfigurations());
    const ConfigurationList &list = stores.provider.configurations();
    if (!loaded.ok())
        return say(QStringLiteral("damaged %1: %2")
                       .arg(QLatin1String(outcomeName(loaded.outcome)), loaded.error)),
               1;
    if (list.isEmpty() && from > 0) return say(QStringLiteral("empty")), 1;
    if (!stress::recordsConsistent(list)) return say(QStringLiteral("inconsistent record")), 1;
    const qint64 step = stress::matchingStep(list, from, 2);
    if (step < 0) return say(QStringLiteral("unexpected list of %1 records").arg(list.size())), 1;
    say(QStringLiteral("complete %1 %2").arg(step).arg(list.size()));
    return 0;
}

int load() {
    Stores stores;
    const auto loaded = QCoro::waitFor(stores.provider.loadConfigurations());
    say(QStringLiteral("%1 %2 %3")
            .arg(QLatin1String(outcomeName(loaded.outcome)))
            .arg(stores.provider.configurations().size())
            .arg(loaded.error));
    return loaded.ok() ? 0 : 1;
}

int add(const QString &name) {
    Stores stores;
    const auto loaded = QCoro::waitFor(stores.provider.loadConfigurations());
    if (!loaded.ok()) return say(QStringLiteral("load failed: %1").arg(loaded.error)), 1;
    Configuration::Fields fields;
    fields.name = name;
    fields.url = QStringLiteral("127.0.0.1");
    fields.port = 8480;
    fields.username = QStringLiteral("admin");
    fields.password = QStringLiteral("admin");
    stores.provider.addConfiguration(Configuration(fields));
    QCoro::waitFor(stores.provider.saveConfigurations());
    const auto back = QCoro::waitFor(stores.secure.read(store_keys::configurations));
    if (!back.found() || back.text != encodeConfigurations(stores.provider.configurations()))
        return say(QStringLiteral("not stored: %1")
                       .arg(back.failed() ? back.error : QStringLiteral("other text"))),
               1;
    say(QStringLiteral("stored %1").arg(stores.provider.configurations().size()));
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (nubrela::testing::refuseOutsidePrivateSession(argv[0])) return 2;
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    bool numeric = false;
    const qint64 from = args.value(1).toLongLong(&numeric);
    if (mode == QLatin1String("loop") && numeric) return loop(from);
    if (mode == QLatin1String("check") && numeric) return check(from);
    if (mode == QLatin1String("load") && args.size() == 1) return load();
    if (mode == QLatin1String("add") && args.size() == 2) return add(args.at(1));
    if (mode == QLatin1String("alerts-seed") && args.size() == 1) return alertsSeed();
    if (mode == QLatin1String("alerts-loop") && numeric) return alertsLoop(from);
    if (mode == QLatin1String("alerts-check") && numeric) return alertsCheck(from);
    if (mode == QLatin1String("alerts-notify") && args.size() == 1) return stress::alertsNotify();
    if (mode == QLatin1String("alerts-rule") && args.size() == 1) return stress::alertsRule();
    if (mode == QLatin1String("pref-write") && args.size() == 3) {
        LocalPreferencesStore preferences;
        const bool written = QCoro::waitFor(preferences.writeText(args.at(1), args.at(2)));
        say(written ? QStringLiteral("written") : QStringLiteral("refused"));
        return written ? 0 : 1;
    }
    if (mode == QLatin1String("pref-read") && args.size() == 2) {
        LocalPreferencesStore preferences;
        say(preferences.readText(args.at(1)).value_or(QStringLiteral("(absent)")));
        return 0;
    }
    std::fprintf(stderr, "usage: nubrela-store-stress loop FROM | check FROM | load | add NAME | "
                         "pref-write KEY TEXT | pref-read KEY | alerts-seed | alerts-loop FROM | "
                         "alerts-check FROM | alerts-notify | alerts-rule\n");
    return 2;
}
