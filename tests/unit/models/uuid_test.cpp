/*
 * Checks generateUuidV4 against isUuidV4Text, and isUuidV4Text against written examples. The
 * generated ids must be accepted, distinct and in lower case, while the table sets valid ids
 * beside near misses that must be refused.
 */
#include "app/models/uuid.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace nubrela;

TEST(Uuid, VersionFourLowerCaseAndUnique) {
    QSet<QString> seen;
    for (int i = 0; i < 2000; ++i) {
        const QString id = generateUuidV4();
        ASSERT_TRUE(isUuidV4Text(id)) << id.toStdString();
        ASSERT_EQ(id, id.toLower());
        ASSERT_EQ(id.size(), 36);
        seen.insert(id);
    }
    // A set drops repeats, so a single duplicate would leave fewer than 2000.
    EXPECT_EQ(seen.size(), 2000);
}

TEST(Uuid, OnlyTheWrittenTextFormCounts) {
    // The third group must begin with the version digit 4, so 469f passes and 169f does not. The
    // fourth begins with the variant digit: a and b pass, c does not.
    struct Case {
        const char *name;
        const char *text;
        bool valid;
    };
    // clang-format off
    const Case cases[] = {
        {"an id stored by an earlier version", "0f8fad5b-d9cb-469f-a165-70867728950e", true},
        {"variant digit b",                    "0f8fad5b-d9cb-469f-b165-70867728950e", true},
        {"upper case",                         "0F8FAD5B-D9CB-469F-A165-70867728950E", false},
        {"braces",                             "{0f8fad5b-d9cb-469f-a165-70867728950e}", false},
        {"version 1",                          "0f8fad5b-d9cb-169f-a165-70867728950e", false},
        {"variant of another family",          "0f8fad5b-d9cb-469f-c165-70867728950e", false},
        {"no hyphens",                         "0f8fad5bd9cb469fa16570867728950e", false},
        {"one digit short",                    "0f8fad5b-d9cb-469f-a165-70867728950", false},
        {"empty",                              "", false},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isUuidV4Text(QString::fromLatin1(c.text)), c.valid);
    }
}
