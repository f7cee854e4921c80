/*
 * Keeps at most one Qt catalogue installed in the application and exchanges it when Translations
 * reports a change. m_translator owns the catalogue and m_installed names its language; both are
 * set only after a successful load.
 */
#include "app/features/common/toolkit_translations.h"

#include "app/screens/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace nubrela {

ToolkitTranslations::ToolkitTranslations(Translations &translations, QObject *parent)
    : QObject(parent) {
    follow(translations.languageCode());
    // The lambda may hold a reference to translations, because the connection ends when that
    // sender is destroyed.
    connect(&translations, &Translations::changed, this,
            [this, &translations] { follow(translations.languageCode()); });
}

ToolkitTranslations::~ToolkitTranslations() {
    if (m_translator) QCoreApplication::removeTranslator(m_translator.get());
}

void ToolkitTranslations::follow(const QString &languageCode) {
    if (languageCode == m_installed) return;
    // The old catalogue goes before the new one is tried, so a failed load leaves Qt in English
    // and not in the previous language. The cleared code also lets a later change try the same
    // language again.
    if (m_translator) QCoreApplication::removeTranslator(m_translator.get());
    m_translator.reset();
    m_installed.clear();
    // Qt's texts are English in their source, and a missing catalogue leaves them so.
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(languageCode), QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    // The application does not take ownership; the translator must live on in m_translator while
    // it is installed.
    QCoreApplication::installTranslator(translator.get());
    m_translator = std::move(translator);
    m_installed = languageCode;
}

} // namespace nubrela
