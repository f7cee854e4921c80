/*
 * Copies the translation table into a property map for QML, once at construction and again
 * whenever the translations change. The guarded pointer allows for translations that go first: t()
 * then gives the bare key and the language code is empty.
 */
#include "app/qml/qml_texts.h"

#include "app/screens/translations.h"

namespace nubrela {

QmlTexts::QmlTexts(Translations &translations, QObject *parent)
    : QQmlPropertyMap(this, parent)
    , m_translations(&translations) {
    refresh();
    connect(&translations, &Translations::changed, this, &QmlTexts::refresh);
}

QString QmlTexts::languageCode() const {
    return m_translations ? m_translations->languageCode() : QString();
}

QString QmlTexts::t(const QString &key) const {
    return m_translations ? m_translations->translate(key) : key;
}

void QmlTexts::refresh() {
    if (!m_translations) return;
    for (const QString &key : m_translations->table().keys()) insert(key, m_translations->translate(key));
    Q_EMIT languageChanged();
}

} // namespace nubrela
