/*
 * Turns a typed pin into the 32 raw bytes of a digest: colons are checked and removed first, then
 * both spellings pass the same test of length and digits before decoding.
 */
#include "tools/unit-check/pin_text.h"

#include <QStringList>

#include <algorithm>

namespace nubrela::check {

namespace {

constexpr qsizetype kDigestBytes = 32;

bool isHexDigit(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

} // namespace

std::optional<QByteArray> keyDigestFromText(const QString &text) {
    QString digits = text.trimmed();
    if (digits.contains(QLatin1Char(':'))) {
        // split keeps empty pieces, so a doubled or trailing colon yields a piece of length 0,
        // which fails the pair test below.
        const QStringList pairs = digits.split(QLatin1Char(':'));
        const bool allPairs =
            std::all_of(pairs.begin(), pairs.end(), [](const QString &pair) { return pair.size() == 2; });
        if (pairs.size() != kDigestBytes || !allPairs) return std::nullopt;
        digits = pairs.join(QString());
    }
    // QByteArray::fromHex skips what is not a digit, so every character is looked at first.
    if (digits.size() != 2 * kDigestBytes || !std::all_of(digits.begin(), digits.end(), isHexDigit))
        return std::nullopt;
    return QByteArray::fromHex(digits.toLatin1());
}

} // namespace nubrela::check
