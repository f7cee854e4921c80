/*
 * Passes text lookups and the language code on to Translations and repeats its change signal; with
 * no translations to ask, a text is its own key.
 */
#include "app/features/common/qml_texts.h"

#include "app/screens/translations.h"

namespace nubrela {

QmlTexts::QmlTexts(Translations &translations, QObject *parent)
    : QObject(parent)
    , m_translations(&translations) {
    connect(&translations, &Translations::changed, this, &QmlTexts::languageChanged);
}

QString QmlTexts::languageCode() const {
    return m_translations ? m_translations->languageCode() : QString();
}

QString QmlTexts::text(const QString &key) const {
    return m_translations ? m_translations->translate(key) : key;
}

} // namespace nubrela
