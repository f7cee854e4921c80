/*
 * Loads the text table of one supported language from the application's resources and looks texts
 * up by key. load checks the language and reads the file, then fromJsonText parses it and builds
 * the object; either step can fail with nullopt and a message.
 */
#include "app/localization/app_localizations.h"

#include "app/models/json_text.h"

#include <QFile>

namespace nubrela {

bool AppLocalizations::isSupported(const QString &languageCode) {
    return supportedLanguages().contains(languageCode);
}

QStringList AppLocalizations::supportedLanguages() {
    return {QStringLiteral("it"), QStringLiteral("en")};
}

AppLocalizations::AppLocalizations(QString languageCode, QHash<QString, QString> strings)
    : m_languageCode(std::move(languageCode))
    , m_localizedStrings(std::move(strings)) {}

std::optional<AppLocalizations> AppLocalizations::load(const QString &languageCode, QString *error) {
    if (!isSupported(languageCode)) {
        if (error) *error = QStringLiteral("no translations for language \"%1\"").arg(languageCode);
        return std::nullopt;
    }
    // The code goes into the path only after the check against the supported list, so no other
    // file name can be formed. The error pointer may be null throughout.
    QFile file(QStringLiteral(":/assets/lang/%1.json").arg(languageCode));
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("translation file %1 is missing").arg(file.fileName());
        return std::nullopt;
    }
    return fromJsonText(languageCode, file.readAll(), error);
}

std::optional<AppLocalizations> AppLocalizations::fromJsonText(const QString &languageCode,
                                                               const QByteArray &utf8, QString *error) {
    const std::optional<Json> json = parseJson(utf8);
    if (!json || !json->is_object()) {
        if (error)
            *error = QStringLiteral("the translations of \"%1\" are not a JSON object").arg(languageCode);
        return std::nullopt;
    }
    QHash<QString, QString> strings;
    strings.reserve(qsizetype(json->size()));
    // A value that is not a string is kept as its compact JSON text, so the number 5 becomes "5"
    // instead of failing the load.
    for (const auto &[key, value] : json->items())
        strings.insert(toQString(key),
                       value.is_string() ? toQString(value.get<std::string>()) : compactJson(value));
    return AppLocalizations(languageCode, std::move(strings));
}

QString AppLocalizations::translate(const QString &key) const {
    // An unknown key comes back as itself, so a gap in the translations shows up as the key.
    return m_localizedStrings.value(key, key);
}

} // namespace nubrela
