/*
 * Reads and cleans text typed into a form. Only the digits 0 to 9 count, so digits of other
 * scripts are refused. The two number readers expect trimmed text and give nullopt when it is
 * empty, holds another character or overflows 64 bits.
 */
#include "app/screens/config_form_rules.h"

namespace nubrela::config_form {

namespace {
bool allDigits(const QString &text) {
    for (const QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return !text.isEmpty();
}
} // namespace

QString digitsOnly(const QString &text) {
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9') digits.append(c);
    return digits;
}

bool isFilled(const QString &text) {
    return !text.trimmed().isEmpty();
}

std::optional<qint64> readPort(const QString &trimmedText) {
    if (!allDigits(trimmedText)) return std::nullopt;
    bool ok = false;
    const qint64 port = trimmedText.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return port;
}

std::optional<QString> normalisedView(const QString &trimmedText) {
    if (!allDigits(trimmedText)) return std::nullopt;
    bool ok = false;
    const qint64 view = trimmedText.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    // Printing the number again drops leading zeros: "007" becomes "7" and "000" becomes "0".
    return QString::number(view);
}

double adaptiveTextFactor(double availableWidth) {
    if (availableWidth >= 300) return 1.0;
    if (availableWidth >= 200) return 0.85;
    return 0.75;
}

} // namespace nubrela::config_form
