/*
 * Checks that a language change through LanguageProvider also reaches the texts Qt supplies
 * itself, sampled by its Cancel label. Going from Italian to English and back shows that a
 * translation is both replaced and restored.
 */
#include "app/main.h"
#include "app/providers/language_provider.h"
#include "tests/support/event_loop_waits.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace nubrela {
namespace {

// Context and source text are the lookup key; without a translation Qt returns the source,
// "Cancel".
QString qtCancel() {
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}

TEST(ToolkitTexts, QtsOwnTextsFollowTheOperatorsLanguage) {
    AppRoot root;
    LanguageProvider &language = root.services().language();
    QCoro::waitFor(language.setLocale(QStringLiteral("it")));
    EXPECT_EQ(qtCancel(), QStringLiteral("Annulla"));
    EXPECT_EQ(root.toolkitTexts().installedLanguage(), QStringLiteral("it"));

    QCoro::waitFor(language.setLocale(QStringLiteral("en")));
    EXPECT_EQ(qtCancel(), QStringLiteral("Cancel"));

    QCoro::waitFor(language.setLocale(QStringLiteral("it")));
    EXPECT_EQ(qtCancel(), QStringLiteral("Annulla"));
}

} // namespace
} // namespace nubrela
