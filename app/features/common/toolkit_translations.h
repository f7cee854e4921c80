#pragma once

#include <QObject>
#include <QString>
#include <QTranslator>

#include <memory>

namespace nubrela {

class Translations;

// Qt's own texts (the file dialog, standard buttons) in the operator's language: the toolkit's
// catalogue for the language in force is installed in the application, and swapped whenever the
// language changes, so they change together with the application's own texts.
class ToolkitTranslations : public QObject {
    Q_OBJECT
public:
    explicit ToolkitTranslations(Translations &translations, QObject *parent = nullptr);
    ~ToolkitTranslations() override;

    // The language whose catalogue is installed; "" while Qt speaks its own English.
    const QString &installedLanguage() const { return m_installed; }

private:
    void follow(const QString &languageCode);

    std::unique_ptr<QTranslator> m_translator;
    QString m_installed;
};

} // namespace nubrela
