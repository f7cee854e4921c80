#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nubrela {

// The raw text of a JSON string between its quotes, read by the same rules as nlohmann's lexer in
// strict mode, for a reader that keeps long strings out of the lexer's buffers.

// Where the string whose content begins at start ends: the offset of its closing quote, or npos
// when the text ends first.
std::size_t jsonStringContentEnd(std::string_view text, std::size_t start);

// Whether raw is the content of a valid string: escapes the grammar knows (surrogates in pairs),
// no control characters, UTF-8 of the shortest form and below U+110000.
bool isValidJsonStringContent(std::string_view raw);

// The string's value; raw must be valid content.
std::string decodeJsonStringContent(std::string_view raw);

} // namespace nubrela
