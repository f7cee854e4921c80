#include "watch/password_input.h"

#include <istream>
#include <string>

namespace nubrela {

std::optional<QString> readPasswordLine(std::istream &input) {
    std::string line;
    // getline takes the final newline off and nothing else.
    if (!std::getline(input, line)) return std::nullopt;
    return QString::fromStdString(line);
}

} // namespace nubrela
