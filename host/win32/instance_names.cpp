#include "host/instance_names.h"

#include <QDir>
#include <QStandardPaths>

#include <vector>

#include <windows.h>

#include <sddl.h>

namespace nubrela::host {

namespace {
// The user's security identifier as text ("S-1-5-21-..."); empty when it cannot be read.
QString currentUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    QString sid;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size > 0) {
        std::vector<BYTE> buffer(size);
        if (GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
            LPWSTR text = nullptr;
            if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER *>(buffer.data())->User.Sid, &text)) {
                sid = QString::fromWCharArray(text);
                LocalFree(text);
            }
        }
    }
    CloseHandle(token);
    return sid;
}
} // namespace

InstanceNames instanceNames() {
    // The per-user local application-data folder; a pipe name is machine-wide, so it carries the
    // user's identity (the user name where the identifier cannot be read).
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir().mkpath(folder);
    QString user = currentUserSid();
    if (user.isEmpty()) user = qEnvironmentVariable("USERNAME");
    return {folder + QStringLiteral("/nubrela.lock"), QStringLiteral("nubrela-") + user};
}

} // namespace nubrela::host
