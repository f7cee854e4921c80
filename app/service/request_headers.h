#pragma once

#include "app/models/configuration.h"
#include "app/models/request_header.h"

#include <QByteArray>

namespace nubrela {

inline constexpr char kAcceptJson[] = "application/json"; // status and alert requests
inline constexpr char kAcceptAny[] = "*/*";               // base request
inline constexpr char kAuthorizationHeader[] = "authorization";

// "Basic " and the padded Base64 of the UTF-8 of user ":" password.
QByteArray basicAuthorization(const QString &user, const QString &password);

// The only headers the application sets: "Accept", and "authorization" only when the web server's
// Basic authentication is switched on for the record.
RequestHeaders requestHeaders(const Configuration &config, const QByteArray &accept);

// The home screen's form: always JSON.
inline RequestHeaders requestHeadersForConfig(const Configuration &config) {
    return requestHeaders(config, kAcceptJson);
}

} // namespace nubrela
