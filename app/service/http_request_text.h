#pragma once

#include "app/service/request_headers.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QUrl>

#include <optional>

namespace nubrela {

// The bytes of one GET of url on a connection of its own: the request line, Host, the given
// headers as they stand, and "Connection: close" because no connection outlives its request.
QByteArray httpGetRequest(const QUrl &url, const RequestHeaders &headers);

// The address a redirect's Location sends us to, resolved against the address that answered;
// nullopt when it does not parse or leaves http and https.
std::optional<QUrl> redirectTarget(const QUrl &current, QByteArrayView location);

bool isRedirectStatus(int statusCode);

// 80 or 443 unless the address names its own port.
int effectivePort(const QUrl &url);

} // namespace nubrela
