#include "app/models/configuration.h"
#include "app/models/json_text.h"

#include <cstdlib>

// Any JSON text either is refused or gives a record whose written form reads back to the same form.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Read as an imported file is read.
    const auto json = nubrela::parseJson(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)),
                                         nubrela::JsonLimits::received());
    if (!json) return 0;
    QString why;
    const auto config = nubrela::Configuration::fromJson(*json, &why);
    if (!config) return 0;
    const nubrela::Json written = config->toJson();
    const auto again = nubrela::Configuration::fromJson(written);
    if (!again || again->toJson() != written) std::abort();
    return 0;
}
