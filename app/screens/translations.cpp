#include "app/screens/translations.h"

#include "app/providers/language_provider.h"

namespace nubrela {

namespace {
// The two tables ship inside the program, so a load can only fail for a broken build; an empty
// table then shows every key as itself rather than stopping the application.
AppLocalizations loadOrEmpty(const QString &code) {
    if (auto table = AppLocalizations::load(code)) return std::move(*table);
    return *AppLocalizations::fromJsonText(code, QByteArrayLiteral("{}"));
}
} // namespace

Translations::Translations(LanguageProvider &language, QObject *parent)
    : QObject(parent)
    , m_language(&language)
    , m_table(loadOrEmpty(language.locale())) {
    connect(&language, &LanguageProvider::changed, this, &Translations::reload);
}

QString Translations::translate(const QString &key) const {
    return m_table.translate(key);
}

QString Translations::languageCode() const {
    return m_table.languageCode();
}

void Translations::reload() {
    if (!m_language) return;
    const QString code =
        AppLocalizations::isSupported(m_language->locale()) ? m_language->locale() : QStringLiteral("it");
    m_table = loadOrEmpty(code);
    Q_EMIT changed();
}

} // namespace nubrela
