#pragma once

#include "app/platform/file_dialogs.h"

#include <QDBusConnection>

#include <chrono>

namespace nubrela {

// The desktop's own file chooser through the XDG desktop portal (org.freedesktop.portal.FileChooser
// on the session bus): the dialog of the operator's desktop, in its language, under its sandbox
// rules. A request whose portal fails or goes away ends as cancelled.
class PortalFileDialogs final : public FileDialogs {
public:
    static constexpr const char *service = "org.freedesktop.portal.Desktop";
    static constexpr const char *objectPath = "/org/freedesktop/portal/desktop";
    static constexpr const char *interface = "org.freedesktop.portal.FileChooser";

    explicit PortalFileDialogs(QDBusConnection bus = QDBusConnection::sessionBus());

    // Whether a portal with a file chooser answers on the bus within the time limit (starting it
    // when the bus can). Asked once before the first dialog.
    static QCoro::Task<bool> isAvailable(QDBusConnection bus, std::chrono::milliseconds timeLimit);

    QCoro::Task<std::optional<QString>> saveFile(FileDialogRequest request) override;
    QCoro::Task<std::optional<QString>> openFile(FileDialogRequest request) override;

private:
    QCoro::Task<std::optional<QString>> run(QString method, FileDialogRequest request);

    QDBusConnection m_bus;
    quint64 m_requests = 0;
};

} // namespace nubrela
