#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace nubrela {

// The translation table of one language, read from the application's resources at
// ":/assets/lang/<code>.json".
class AppLocalizations {
public:
    // True exactly for the shipped languages, "it" and "en".
    static bool isSupported(const QString &languageCode);
    static QStringList supportedLanguages();

    // Reads the language's file afresh; nullopt (with the reason) when the file is missing or is
    // not a JSON object.
    static std::optional<AppLocalizations> load(const QString &languageCode, QString *error = nullptr);
    // The same from the file's bytes; a member that is not a string keeps its JSON text form.
    static std::optional<AppLocalizations> fromJsonText(const QString &languageCode, const QByteArray &utf8,
                                                        QString *error = nullptr);

    // The key's text, or the key itself when the table has none.
    QString translate(const QString &key) const;

    const QString &languageCode() const { return m_languageCode; }
    QStringList keys() const { return m_localizedStrings.keys(); }

private:
    AppLocalizations(QString languageCode, QHash<QString, QString> strings);

    QString m_languageCode;
    QHash<QString, QString> m_localizedStrings;
};

} // namespace nubrela
