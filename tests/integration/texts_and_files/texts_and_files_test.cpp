#include "app/main.h"
#include "app/providers/language_provider.h"
#include "app/qml/qml_dialog_presenter.h"
#include "tests/support/event_loop_waits.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace nubrela {
namespace {

QString qtCancel() {
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}

TEST(ToolkitTexts, QtsOwnTextsFollowTheOperatorsLanguage) {
    AppRoot root;
    LanguageProvider &language = root.services().language();
    QCoro::waitFor(language.setLocale(QStringLiteral("it")));
    EXPECT_EQ(qtCancel(), "Annulla");
    EXPECT_EQ(root.toolkitTexts().installedLanguage(), "it");

    QCoro::waitFor(language.setLocale(QStringLiteral("en")));
    EXPECT_EQ(qtCancel(), "Cancel");

    QCoro::waitFor(language.setLocale(QStringLiteral("it")));
    EXPECT_EQ(qtCancel(), "Annulla");
}

// The filter as the open dialog gets it, and the files it lets the operator pick in a folder
// matched by case, as Qt's own dialog and the platform's dialog match.
TEST(OpenDialogFilter, ConfigNbrCanBePickedInAnyCase) {
    QmlDialogPresenter presenter;
    QString nameFilter;
    QObject::connect(&presenter, &QmlDialogPresenter::dialogRequested, [&nameFilter](DialogRequest *request) {
        nameFilter = request->payload().toMap().value(QStringLiteral("nameFilter")).toString();
        request->finish();
    });
    EXPECT_EQ(QCoro::waitFor(presenter.openFile(QStringLiteral("NBR"), QStringLiteral("nbr"))), std::nullopt);
    ASSERT_TRUE(nameFilter.startsWith("NBR (")) << nameFilter.toStdString();

    const QRegularExpressionMatch inParentheses = QRegularExpression(R"(\((.*)\)$)").match(nameFilter);
    ASSERT_TRUE(inParentheses.hasMatch());
    const QStringList patterns = inParentheses.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);

    QTemporaryDir folder;
    for (const char *name :
         {"config.nbr", "CONFIG.NBR", "Config.Nbr", "config.json", "config.nbr.bak", "nbr"})
        QFile(QDir(folder.path()).filePath(QString::fromLatin1(name))).open(QIODevice::WriteOnly);
    QStringList shown =
        QDir(folder.path()).entryList(patterns, QDir::Files | QDir::CaseSensitive, QDir::Name);
    EXPECT_EQ(shown, (QStringList{"CONFIG.NBR", "Config.Nbr", "config.nbr"}));
}

} // namespace
} // namespace nubrela
