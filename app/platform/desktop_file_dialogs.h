#pragma once

#include "app/platform/file_dialogs.h"
#include "app/platform/portal_file_dialogs.h"
#include "app/platform/widget_file_dialogs.h"

#include <chrono>
#include <optional>

namespace nubrela {

// The file dialogs of the program: the desktop's own file chooser where a portal offers one,
// else Qt's widget dialog. Which one is decided at the first dialog and kept for the run.
class DesktopFileDialogs final : public FileDialogs {
public:
    enum class Kind { portal, widgets };

    explicit DesktopFileDialogs(QDBusConnection bus = QDBusConnection::sessionBus(),
                                std::chrono::milliseconds portalTimeLimit = std::chrono::seconds(5));

    QCoro::Task<std::optional<QString>> saveFile(FileDialogRequest request) override;
    QCoro::Task<std::optional<QString>> openFile(FileDialogRequest request) override;

    // The dialogs in use, deciding when not yet decided.
    QCoro::Task<Kind> kind();

private:
    QCoro::Task<FileDialogs *> chosen();

    QDBusConnection m_bus;
    std::chrono::milliseconds m_portalTimeLimit;
    std::optional<Kind> m_kind;
    PortalFileDialogs m_portal;
    WidgetFileDialogs m_widgets;
};

} // namespace nubrela
