#include "app/models/uuid.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace nubrela;

TEST(Uuid, VersionFourLowerCaseAndUnique) {
    QSet<QString> seen;
    for (int i = 0; i < 2000; ++i) {
        const QString id = generateUuidV4();
        ASSERT_TRUE(isUuidV4Text(id)) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 2000);
    EXPECT_FALSE(isUuidV4Text(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E")));
    EXPECT_FALSE(isUuidV4Text(QStringLiteral("0f8fad5b-d9cb-169f-a165-70867728950e")));
}
