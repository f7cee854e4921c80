#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

namespace nubrela {

class PreferencesStore;

// Holds the interface language as a language code ("it" or "en"); Italian until a stored choice
// is loaded.
class LanguageProvider : public QObject {
    Q_OBJECT
public:
    // Starts loadLocale() without waiting for it. The store must outlive the provider.
    explicit LanguageProvider(PreferencesStore &preferences, QObject *parent = nullptr);

    const QString &locale() const { return m_locale; }

    // Takes the stored language and notifies; with nothing stored, changes nothing and notifies
    // nobody. False when the stored value cannot be read as a text.
    QCoro::Task<bool> loadLocale();
    // Holds the new code at once, stores it, then notifies; false (and no notification) when the
    // store fails.
    QCoro::Task<bool> setLocale(QString languageCode);

Q_SIGNALS:
    void changed();

private:
    PreferencesStore &m_preferences;
    QString m_locale = QStringLiteral("it");
};

} // namespace nubrela
