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
#include "tests/support/private_session_guard.h"
#include "tools/store-stress/stress_steps.h"

#include "app/platform/keychain_secure_store.h"
#include "app/platform/settings_preferences_store.h"
#include "app/platform/store_keys.h"
#include "app/providers/configuration_provider.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>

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
    SettingsPreferencesStore preferences;
    ConfigurationProvider provider{secure, preferences};
};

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
    if (mode == QLatin1String("pref-write") && args.size() == 3) {
        SettingsPreferencesStore preferences;
        const bool written = QCoro::waitFor(preferences.writeText(args.at(1), args.at(2)));
        say(written ? QStringLiteral("written") : QStringLiteral("refused"));
        return written ? 0 : 1;
    }
    if (mode == QLatin1String("pref-read") && args.size() == 2) {
        SettingsPreferencesStore preferences;
        say(preferences.readText(args.at(1)).value_or(QStringLiteral("(absent)")));
        return 0;
    }
    std::fprintf(stderr, "usage: nubrela-store-stress loop FROM | check FROM | load | add NAME | "
                         "pref-write KEY TEXT | pref-read KEY\n");
    return 2;
}
