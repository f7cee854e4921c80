#pragma once

#include <string>

namespace nubrela::sim {

std::string base64Encode(const std::string &bytes);

// Whether an Authorization header value carries exactly these Basic credentials.
bool basicAuthorizationMatches(const std::string &headerValue, const std::string &user,
                               const std::string &password);

} // namespace nubrela::sim
