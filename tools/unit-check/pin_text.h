#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace nubrela::check {

// A key's SHA-256 as an operator copies it from the program or from openssl: 64 hexadecimal
// digits in either case, bare or as 32 colon-separated pairs. Nothing for any other text, so that
// a pin mistyped by one digit is refused rather than never matching.
std::optional<QByteArray> keyDigestFromText(const QString &text);

} // namespace nubrela::check
