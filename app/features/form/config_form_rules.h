#pragma once

#include <QString>

#include <optional>

namespace nubrela::config_form {

// What the operator may type into the port and view fields: every character that is not a decimal
// digit is dropped, so a pasted "80a80" becomes "8080".
QString digitsOnly(const QString &text);

// A required field passes once it holds something other than white space.
bool isFilled(const QString &text);

// The port as the record stores it; nullopt when the digits do not fit a 64-bit integer.
std::optional<qint64> readPort(const QString &trimmedText);

// A port a unit can listen on: 1 to 65535.
bool isPortInRange(const QString &trimmedText);

// The unit's address as the form takes it: a host name (letters, digits and '-' in dot-separated
// labels, international names included), an IPv4 address or an IPv6 address without brackets;
// never a scheme, a path, a port, spaces or brackets.
bool isUnitAddress(const QString &trimmedText);

// The view number in its stored form, without leading zeros; nullopt when it does not read as a
// decimal integer.
std::optional<QString> normalisedView(const QString &trimmedText);

// How much the title and the save label shrink for the width they are given.
double adaptiveTextFactor(double availableWidth);

} // namespace nubrela::config_form
