/*
 * Shows a modal warning with the process id and host of a lock's holder, in the language stored in
 * the given profile. It returns once the box is dismissed, and needs a running QApplication.
 */
#include "host/another_login_notice.h"

#include "app/localization/app_localizations.h"
#include "app/platform/settings_preferences_store.h"
#include "app/platform/store_keys.h"

#include <QMessageBox>

namespace nubrela::host {

namespace {
// The language the operator chose in this profile; Italian, as the screens, when none is stored.
QString storedLanguage(const Profile &profile) {
    const std::optional<QString> stored =
        SettingsPreferencesStore(profile).readText(QString(store_keys::languageCode));
    // A stored but unsupported code falls back to Italian too.
    return stored && AppLocalizations::isSupported(*stored) ? *stored : QStringLiteral("it");
}
} // namespace

void showAnotherLoginNotice(const Profile &profile, const std::optional<InstanceLock::Holder> &holder) {
    const std::optional<AppLocalizations> texts = AppLocalizations::load(storedLanguage(profile));
    // If no translations load, the key itself is shown.
    const auto text = [&texts](const char *key) {
        const QString name = QString::fromLatin1(key);
        return texts ? texts->translate(name) : name;
    };
    const QString unknown = QStringLiteral("?");
    // Both values go in at once, so a "%1" within the host name stays as it is. Process 4711 with
    // an empty host gives "4711" and "?".
    const QString message = text("another_login_text")
                                .arg(holder ? QString::number(holder->pid) : unknown,
                                     holder && !holder->host.isEmpty() ? holder->host : unknown);
    QMessageBox box(QMessageBox::Warning, text("another_login_title"), message, QMessageBox::Ok);
    box.exec();
}

} // namespace nubrela::host
