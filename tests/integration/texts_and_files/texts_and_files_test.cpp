/*
 * Checks that a text owned by Qt itself follows the language set through the application's
 * language provider, by switching from Italian to English and back.
 */
#include "app/main.h"
#include "app/providers/language_provider.h"
#include "tests/support/event_loop_waits.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace nubrela {
namespace {

// translate() returns the source text when no translation is installed, so "Cancel" is also the
// answer without a catalogue.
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

} // namespace
} // namespace nubrela
