/*
 * Keeps the interface language in step with one stored preference. The constructor takes over a
 * stored code that the application ships; a later choice goes to memory first and then to the
 * store, and listeners hear of it only once the write has succeeded.
 */
#include "app/providers/language_provider.h"

#include "app/models/log_categories.h"
#include "app/platform/preferences_store.h"
#include "app/platform/store_keys.h"

#include <QPointer>

namespace nubrela {

namespace {
// Only a shipped language may come from the store: any other text would leave the application
// without translations.
bool isShippedLanguage(const QString &code) {
    return code == QLatin1String("it") || code == QLatin1String("en");
}
} // namespace

LanguageProvider::LanguageProvider(PreferencesStore &preferences, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences) {
    // loadLocale() has no co_await, so it has finished when the constructor returns. Nobody can be
    // connected yet and its changed() goes unheard: a new user of the provider reads locale()
    // first.
    loadLocale();
}

QCoro::Task<bool> LanguageProvider::loadLocale() {
    const std::optional<QString> stored = m_preferences.readText(store_keys::languageCode);
    if (!stored) co_return true;
    if (!isShippedLanguage(*stored)) {
        qCWarning(lcProviders) << "stored language" << *stored << "is not one the application has";
        co_return false;
    }
    m_locale = *stored;
    Q_EMIT changed();
    co_return true;
}

QCoro::Task<bool> LanguageProvider::setLocale(QString languageCode) {
    QPointer self = this;
    m_locale = languageCode;
    const bool written = co_await m_preferences.writeText(store_keys::languageCode, languageCode);
    if (!written) qCWarning(lcProviders) << "language choice not stored";
    if (self && written) Q_EMIT changed();
    co_return written;
}

} // namespace nubrela
