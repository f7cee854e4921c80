#pragma once

#include "app/models/alert.h"
#include "app/models/json_limits.h"

#include <QByteArrayView>

#include <optional>

namespace nubrela {

// Reads one whole JSON value from UTF-8 text, refusing it (nullopt) as soon as it goes past a
// limit. The value is the one nlohmann's own parser gives (members in arrival order, a repeated
// member keeps its first place and its last value), built in time linear in the text: members are
// found through a hash index once an object grows, not by scanning it.
std::optional<Json> readBoundedJson(QByteArrayView utf8, const JsonLimits &limits);

} // namespace nubrela
