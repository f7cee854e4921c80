#pragma once

// Query strings as the simulator records them: decoded, and in the order the client wrote them.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nubrela::sim {

// Percent-decodes a query component; "+" reads as a space, as HTML forms write it. A "%" that is
// not followed by two hexadecimal digits stays as it is.
std::string decodeQueryComponent(std::string_view text);

// "a=1&b=&c" -> (a,1) (b,"") (c,""), decoded, in order; empty pieces are skipped.
std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view query);

} // namespace nubrela::sim
