#pragma once

#include <QHash>
#include <QString>
#include <QUrl>

namespace nubrela {

// The browser keeps an accepted certificate for its host, whatever the port: once the unit's
// certificate has been accepted, any other port of that host presenting the same certificate
// would load without being asked. Secure requests to another port of a host whose certificate
// was accepted are therefore refused before they leave, even when that port's certificate is
// valid, since nothing before the connection tells the two apart.
class CertificateExceptionScope {
public:
    void accepted(const QUrl &url);
    bool refuses(const QUrl &url) const;

private:
    QHash<QString, int> m_acceptedPortOfHost;
};

} // namespace nubrela
