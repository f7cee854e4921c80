/*
 * Parses broker items into addresses and writes them into the connection settings. Each item is
 * trimmed, split into host and port and kept in the order given; the first one refused ends the
 * parse with no list at all. That order matters, because the first address becomes the primary
 * broker and the rest are tried after it.
 */
#include "app/controlroom/broker_addresses.h"

namespace nubrela {
namespace {

std::optional<int> portOf(const QString &text) {
    bool ok = false;
    const int port = text.toInt(&ok);
    if (!ok || port < 1 || port > 65535) return std::nullopt;
    return port;
}

std::optional<BrokerAddress> addressOf(const QString &item, int defaultPort) {
    if (item.startsWith(QLatin1Char('['))) {
        const qsizetype close = item.indexOf(QLatin1Char(']'));
        // A missing bracket gives -1 and "[]" gives 1, so both are refused: no host stands
        // between.
        if (close < 2) return std::nullopt;
        const QString rest = item.mid(close + 1);
        if (rest.isEmpty()) return BrokerAddress{item.mid(1, close - 1), defaultPort};
        if (!rest.startsWith(QLatin1Char(':'))) return std::nullopt;
        const std::optional<int> port = portOf(rest.mid(1));
        if (!port) return std::nullopt;
        return BrokerAddress{item.mid(1, close - 1), *port};
    }
    // More than one colon without brackets is an IPv6 address without a port.
    if (item.count(QLatin1Char(':')) != 1) return BrokerAddress{item, defaultPort};
    const qsizetype colon = item.indexOf(QLatin1Char(':'));
    const std::optional<int> port = portOf(item.mid(colon + 1));
    // Refuses ":1883", which has no host, and "a:", whose empty port is no number.
    if (colon == 0 || !port) return std::nullopt;
    return BrokerAddress{item.left(colon), *port};
}

} // namespace

std::optional<QList<BrokerAddress>> parseBrokerAddresses(const QStringList &items, int defaultPort,
                                                         QString *badItem) {
    QList<BrokerAddress> addresses;
    for (const QString &raw : items) {
        const QString item = raw.trimmed();
        if (item.isEmpty()) continue;
        const bool spaced = std::any_of(item.cbegin(), item.cend(), [](QChar c) { return c.isSpace(); });
        const std::optional<BrokerAddress> address = spaced ? std::nullopt : addressOf(item, defaultPort);
        if (!address) {
            if (badItem) *badItem = item;
            return std::nullopt;
        }
        // Compared after the default port is filled in: with default 8883, "a" and "a:8883" give
        // one entry.
        if (!addresses.contains(*address)) addresses.append(*address);
    }
    return addresses;
}

void setBrokerAddresses(BrokerSettings &settings, const QList<BrokerAddress> &addresses) {
    settings.moreBrokers.clear();
    if (addresses.isEmpty()) {
        // An empty host makes MqttConnection::start fail; the port keeps its old value.
        settings.host.clear();
        return;
    }
    settings.host = addresses.constFirst().host;
    settings.port = addresses.constFirst().port;
    settings.moreBrokers = addresses.mid(1);
}

} // namespace nubrela
