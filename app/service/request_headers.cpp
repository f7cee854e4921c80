/*
 * Builds the headers a unit request carries, appending the Basic login after Accept only when the
 * configuration switches it on.
 */
#include "app/service/request_headers.h"

namespace nubrela {

// User a with password b gives "Basic YTpi".
QByteArray basicAuthorization(const QString &user, const QString &password) {
    return QByteArrayLiteral("Basic ") + (user + QLatin1Char(':') + password).toUtf8().toBase64();
}

RequestHeaders requestHeaders(const Configuration &config, const QByteArray &accept) {
    RequestHeaders headers{{QByteArrayLiteral("Accept"), accept}};
    if (config.enableWebServerAuth())
        headers.append({QByteArray(kAuthorizationHeader),
                        basicAuthorization(config.webServerUsername(), config.webServerPassword())});
    return headers;
}

} // namespace nubrela
