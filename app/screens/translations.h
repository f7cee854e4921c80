#pragma once

#include "app/localization/app_localizations.h"

#include <QObject>
#include <QPointer>

namespace nubrela {

class LanguageProvider;

// The translation table of the language in force; it follows the LanguageProvider and loads the
// new language's table whenever that changes, so every screen can redraw in it at once.
class Translations : public QObject {
    Q_OBJECT
public:
    explicit Translations(LanguageProvider &language, QObject *parent = nullptr);

    QString translate(const QString &key) const;
    QString languageCode() const;
    const AppLocalizations &table() const { return m_table; }

Q_SIGNALS:
    void changed();

private:
    void reload();

    QPointer<LanguageProvider> m_language;
    AppLocalizations m_table;
};

} // namespace nubrela
