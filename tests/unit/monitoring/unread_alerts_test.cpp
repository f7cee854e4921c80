#include "monitoring_fixtures.h"

#include "app/monitoring/alert_signature.h"
#include "app/monitoring/unread_alerts.h"

#include <gtest/gtest.h>

#include <string>

namespace nubrela {
namespace {

AlertObject numbered(int n, const std::string &extra = {}) {
    return Json::object({{"id", n}, {"device", "Sensore " + std::to_string(n)}, {"note", extra}});
}

QString signatureOf(int n) {
    return alertSignature(numbered(n));
}

// Past many growths of the index every entry is found and nothing else is.
TEST(UnreadAlerts, FindsEveryEntryAndNothingElseAsItGrows) {
    UnreadAlerts unread;
    for (int batch = 0; batch < 50; ++batch) {
        QList<AlertObject> entries;
        QStringList signatures;
        for (int n = batch * 100; n < batch * 100 + 100; ++n) {
            entries.append(numbered(n));
            signatures.append(signatureOf(n));
        }
        unread.append(entries, signatures);
    }
    ASSERT_EQ(unread.size(), 5000);
    int missing = 0, found = 0;
    for (int n = 0; n < 5000; ++n) missing += unread.contains(signatureOf(n)) ? 0 : 1;
    for (int n = 5000; n < 10000; ++n) found += unread.contains(signatureOf(n)) ? 1 : 0;
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(found, 0);
    EXPECT_FALSE(unread.contains(QString()));
    EXPECT_EQ(unread.signatures().size(), 5000);
}

// A stored list may hold one alert twice, or differ only in members outside the signature.
TEST(UnreadAlerts, AStoredListWithAnAlertTwiceKeepsBothEntriesAndOneSignature) {
    const UnreadAlerts unread(UnreadAlertList{numbered(1), numbered(2, "x"), numbered(1, "other")});
    EXPECT_EQ(unread.size(), 3);
    EXPECT_TRUE(unread.contains(signatureOf(1)));
    EXPECT_TRUE(unread.contains(signatureOf(2)));
    EXPECT_EQ(unread.signatures(), (QSet<QString>{signatureOf(1), signatureOf(2)}));

    const UnreadAlerts none;
    EXPECT_TRUE(none.isEmpty());
    EXPECT_FALSE(none.contains(signatureOf(1)));
    EXPECT_FALSE(UnreadAlerts(UnreadAlertList{}).contains(QString()));
}

// What a desk was given stays what it was while the tracking goes on changing its own.
TEST(UnreadAlerts, ACopyIsNotChangedByLaterChangesOfTheOriginal) {
    UnreadAlerts unread(UnreadAlertList{numbered(1)});
    const UnreadAlerts given = unread;
    for (int n = 2; n < 40; ++n) unread.append({numbered(n)}, {signatureOf(n)});
    EXPECT_EQ(given.size(), 1);
    EXPECT_TRUE(given.contains(signatureOf(1)));
    EXPECT_FALSE(given.contains(signatureOf(2)));
    EXPECT_FALSE(given.contains(signatureOf(39)));
    EXPECT_TRUE(unread.contains(signatureOf(39)));

    const UnreadAlerts before = unread;
    unread.assign({numbered(100)});
    EXPECT_TRUE(before.contains(signatureOf(39)));
    EXPECT_FALSE(unread.contains(signatureOf(39)));
    EXPECT_TRUE(unread.contains(signatureOf(100)));
}

} // namespace
} // namespace nubrela
