#pragma once

#include "app/controlroom/broker_settings.h"

#include <QStringList>

#include <optional>

namespace nubrela {

// A list of brokers as an operator writes it: one "host" or "host:port" per item ("[v6]:port"
// for an IPv6 address), blank items skipped. nullopt (with the item) when one cannot be a broker.
std::optional<QList<BrokerAddress>> parseBrokerAddresses(const QStringList &items, int defaultPort,
                                                         QString *badItem = nullptr);

// The first address as the host and port of the settings, the others after it.
void setBrokerAddresses(BrokerSettings &settings, const QList<BrokerAddress> &addresses);

} // namespace nubrela
