#include "app/controlroom/room_messages.h"
#include "app/controlroom/room_sets.h"

#include <QHash>

#include <gtest/gtest.h>

namespace nubrela {
namespace {

// An element that counts how often two are compared: the work of a de-duplication, whatever the
// machine's speed.
qint64 g_comparisons = 0;

struct Counted {
    QString text;
};

bool operator==(const Counted &a, const Counted &b) {
    ++g_comparisons;
    return a.text == b.text;
}

size_t qHash(const Counted &counted, size_t seed = 0) {
    return ::qHash(counted.text, seed);
}

AlertSignatureSet numbered(const QString &prefix, qsizetype count) {
    AlertSignatureSet signatures;
    signatures.reserve(count);
    for (qsizetype i = 0; i < count; ++i) signatures.append(prefix + QString::number(i));
    return signatures;
}

TEST(RoomSets, ADeDuplicationOfAHundredThousandSignaturesComparesEachOnlyAFewTimes) {
    constexpr qsizetype n = 100'000;
    QList<Counted> reported;
    reported.reserve(2 * n);
    for (qsizetype i = 0; i < n; ++i) reported.append(Counted{QStringLiteral("sig-") + QString::number(i)});
    reported.append(reported); // every signature twice
    QList<Counted> into;
    QSet<Counted> index;
    g_comparisons = 0;
    const qsizetype appended = room_sets::appendDistinct(
        into, index, reported, std::numeric_limits<qsizetype>::max(), [](const Counted &) { return true; });
    EXPECT_EQ(appended, n);
    EXPECT_EQ(into.size(), n);
    // A list scan per element compares n * n / 2 times: five billion.
    EXPECT_LE(g_comparisons, 4 * n);
}

TEST(RoomSets, AReportTakesOnlyKnownSignaturesOnceAndAtMostTheBound) {
    const AlertSignatureSet unread = numbered(QStringLiteral("unread-"), 3 * room_sets::kept);
    const QSet<QString> known(unread.cbegin(), unread.cend());

    AlertSignatureSet hostile = numbered(QStringLiteral("forged-"), 100'000);
    hostile.insert(500, QStringLiteral("unread-7"));
    hostile.append(QStringLiteral("unread-7"));
    hostile.append(QStringLiteral("unread-3"));
    EXPECT_EQ(room_sets::among(hostile, known),
              (AlertSignatureSet{QStringLiteral("unread-7"), QStringLiteral("unread-3")}));
    EXPECT_TRUE(room_sets::among(numbered(QStringLiteral("forged-"), 1000), known).isEmpty());
    // However many genuine ones a report names, one report takes no more than the set keeps.
    EXPECT_EQ(room_sets::among(unread, known).size(), room_sets::kept);
}

TEST(RoomSets, AMergeKeepsTheNewestWithinTheBoundAndSaysWhetherAnythingWasNew) {
    AlertSignatureSet set{QStringLiteral("a"), QStringLiteral("b")};
    EXPECT_FALSE(room_sets::merge(set, {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(room_sets::merge(set, {QStringLiteral("c"), QStringLiteral("c")}));
    EXPECT_EQ(set, (AlertSignatureSet{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_TRUE(room_sets::merge(set, numbered(QStringLiteral("n-"), room_sets::kept)));
    EXPECT_EQ(set.size(), room_sets::kept);
    EXPECT_EQ(set.constFirst(), QStringLiteral("n-0"));
    // A stored set with repeats reads back without them.
    EXPECT_EQ(room_sets::fromText(QStringLiteral(R"(["x","y","x",3])")),
              (AlertSignatureSet{QStringLiteral("x"), QStringLiteral("y")}));
}

TEST(RoomSets, AReadReportOfAHundredThousandSignaturesReadsBackDistinctInItsOrder) {
    // 99,999 signatures and one of them again: the 100,000 elements an array may hold.
    AlertSignatureSet signatures = numbered(QStringLiteral("id|log|device|interface|state|"), 99'999);
    const room_messages::ReadSignatures report{QStringLiteral("u-1"), signatures, QStringLiteral("desk")};
    QByteArray body = room_messages::encode(report);
    EXPECT_GT(body.size(), 3'000'000); // of the size that froze a room, within the reading limits
    body.insert(body.lastIndexOf(']'), QByteArrayLiteral(",\"id|log|device|interface|state|5\""));
    const std::optional<room_messages::ReadSignatures> read = room_messages::decodeRead(body);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->signatures, signatures);
}

} // namespace
} // namespace nubrela
