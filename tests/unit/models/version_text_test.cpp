/*
 * Checks the single text in which a version and its build are shown: the build follows in
 * parentheses, a build of "0" counts as known and is shown, and an empty build drops the
 * parentheses along with the space before them.
 */
#include "app/models/version_text.h"

#include <gtest/gtest.h>

using namespace nubrela;

TEST(VersionText, OneFormForEveryReader) {
    struct Case {
        const char *name;
        const char *version;
        const char *build;
        const char *shown;
    };
    // clang-format off
    const Case cases[] = {
        {"a release with its build",  "1.1.2",  "17", "1.1.2 (build 17)"},
        {"a first build",             "2.0.0",  "0",  "2.0.0 (build 0)"},
        {"two-digit parts",           "10.12.3", "204", "10.12.3 (build 204)"},
        {"no build number known",     "1.1.2",  "",   "1.1.2"},
    };
    // clang-format on
    for (const Case &c : cases)
        EXPECT_EQ(versionText(QString::fromUtf8(c.version), QString::fromUtf8(c.build)),
                  QString::fromUtf8(c.shown))
            << c.name;
}
