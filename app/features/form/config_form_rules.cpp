/*
 * Checks and normalises the form's entries with functions that keep no state, so each result
 * depends on the arguments alone. The number readers return nullopt for text they cannot take
 * instead of a substitute number. Port and view text must arrive trimmed, since a blank is not a
 * digit.
 */
#include "app/features/form/config_form_rules.h"

#include <QHostAddress>
#include <QUrl>

namespace nubrela::config_form {

namespace {
// The loop alone would pass empty text, hence the final test. Comparing with '0' and '9' instead
// of calling isDigit() keeps out the decimal digits of other scripts.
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
    // Digits alone can still overflow: 9223372036854775808 is one above the largest qint64 and
    // gives nullopt.
    if (!ok) return std::nullopt;
    return port;
}

bool isPortInRange(const QString &trimmedText) {
    const std::optional<qint64> port = readPort(trimmedText);
    return port && *port >= 1 && *port <= 65535;
}

namespace {

bool isHostLabel(const QString &label) {
    if (label.isEmpty() || label.size() > 63 || label.startsWith(u'-') || label.endsWith(u'-')) return false;
    for (const QChar c : label)
        if (!(c.isDigit() || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-')) return false;
    return true;
}

} // namespace

bool isUnitAddress(const QString &trimmedText) {
    if (trimmedText.isEmpty()) return false;
    // An IPv6 address holds colons, which nothing else here may.
    if (trimmedText.contains(u':')) {
        QHostAddress address;
        return address.setAddress(trimmedText) && address.protocol() == QAbstractSocket::IPv6Protocol;
    }
    // International names are checked in the form the network uses.
    const QByteArray ace = QUrl::toAce(trimmedText);
    if (ace.isEmpty() || ace.size() > 253) return false;
    QString name = QString::fromLatin1(ace);
    if (name.endsWith(u'.')) name.chop(1); // the root's dot, as in "unit.example."
    const QStringList labels = name.split(u'.');
    // split() keeps empty parts, so a doubled dot would give an empty label, which isHostLabel()
    // refuses.
    for (const QString &label : labels)
        if (!isHostLabel(label)) return false;
    // Digits and dots alone are an IPv4 address or nothing: "10.0.0.300" is no host name.
    if (allDigits(labels.last())) {
        QHostAddress address;
        // Address parsers may take shortened forms such as "10.1", so the count of four labels is
        // tested as well.
        return labels.size() == 4 && address.setAddress(name) &&
               address.protocol() == QAbstractSocket::IPv4Protocol;
    }
    return true;
}

std::optional<QString> normalisedView(const QString &trimmedText) {
    if (!allDigits(trimmedText)) return std::nullopt;
    bool ok = false;
    const qint64 view = trimmedText.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    // The round trip through a number turns "007" into "7" and "000" into "0".
    return QString::number(view);
}

double adaptiveTextFactor(double availableWidth) {
    if (availableWidth >= 300) return 1.0;
    if (availableWidth >= 200) return 0.85;
    return 0.75;
}

} // namespace nubrela::config_form
