// nubrela-demo-config FILE FINE_PORT DISABLED_PORT WRONG_PASSWORD_PORT [--into-stores [--profile NAME]]
// Writes the demo list to FILE (owner-only, as the export does). With --into-stores it also
// stores the same list as the program's own list and switches status monitoring on, as an import
// followed by the settings switch would: into the standard profile only for a throw-away private
// session; a named profile is emptied first, so it starts from the demo list alone each time.
#include "tools/demo-config/demo_units.h"
#include "tools/demo-config/profile_reset.h"

#include "app/platform/keychain_secure_store.h"
#include "app/platform/settings_preferences_store.h"
#include "app/platform/store_keys.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QSaveFile>

#include <cstdio>

namespace {

int fail(const QString &message) {
    std::fprintf(stderr, "nubrela-demo-config: %s\n", qPrintable(message));
    return 1;
}

std::optional<qint64> portFrom(const QString &text) {
    bool ok = false;
    const qint64 port = text.toLongLong(&ok);
    if (!ok || port < 1 || port > 65535) return std::nullopt;
    return port;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool intoStores = args.removeAll(QStringLiteral("--into-stores")) > 0;
    auto chosen = nubrela::Profile::fromArguments(app.arguments(), {});
    if (const auto *reason = std::get_if<QString>(&chosen)) return fail(*reason);
    const auto profile = std::get<nubrela::Profile>(chosen);
    if (!profile.isStandard()) {
        args.removeAll(QStringLiteral("--profile=") + profile.name());
        const qsizetype option = args.indexOf(QStringLiteral("--profile"));
        if (option >= 0) args.remove(option, 2);
    }
    if (args.size() != 4 || (!profile.isStandard() && !intoStores))
        return fail(
            QStringLiteral("usage: nubrela-demo-config FILE FINE_PORT DISABLED_PORT WRONG_PASSWORD_PORT "
                           "[--into-stores [--profile NAME]]"));
    const auto fine = portFrom(args.at(1)), disabled = portFrom(args.at(2)), wrong = portFrom(args.at(3));
    if (!fine || !disabled || !wrong)
        return fail(QStringLiteral("the ports must be numbers from 1 to 65535"));

    const QString text =
        nubrela::encodeConfigurations(nubrela::demo::demoConfigurations(*fine, *disabled, *wrong));
    QSaveFile file(args.at(0));
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(text.toUtf8()) < 0 || !file.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(args.at(0), file.errorString()));

    if (intoStores) {
        if (!profile.isStandard()) {
            const QString notReset = QCoro::waitFor(nubrela::demo::resetProfile(profile));
            if (!notReset.isEmpty()) return fail(notReset);
        }
        nubrela::KeychainSecureStore secure(profile.secureStoreServiceName());
        const auto written = QCoro::waitFor(secure.write(nubrela::store_keys::configurations, text));
        if (!written) return fail(QStringLiteral("the secure store refused the list: %1").arg(written.error));
        nubrela::SettingsPreferencesStore preferences(profile);
        if (!QCoro::waitFor(preferences.writeBool(nubrela::store_keys::homeMonitoringEnabled, true)))
            return fail(QStringLiteral("the preferences store refused the monitoring switch"));
    }
    return 0;
}
