/*
 * Forwards each save or open request to the portal's dialogs or to Qt's widget dialogs. Both go
 * through chosen(), which relies on kind() to decide at first use and remember the answer.
 */
#include "app/platform/desktop_file_dialogs.h"

namespace nubrela {

// The bus is copied into m_bus before it is moved into m_portal; this depends on m_bus being
// declared first.
DesktopFileDialogs::DesktopFileDialogs(QDBusConnection bus, std::chrono::milliseconds portalTimeLimit)
    : m_bus(bus)
    , m_portalTimeLimit(portalTimeLimit)
    , m_portal(std::move(bus)) {}

QCoro::Task<DesktopFileDialogs::Kind> DesktopFileDialogs::kind() {
    if (!m_kind) {
        // Set by the operator to keep Qt's dialog on a desktop whose portal misbehaves.
        const bool widgetsWanted = qEnvironmentVariable("NUBRELA_FILE_DIALOGS") == QLatin1String("widgets");
        const bool portal =
            !widgetsWanted && co_await PortalFileDialogs::isAvailable(m_bus, m_portalTimeLimit);
        // Two dialogs requested together can both be waiting for the portal's answer. The first to
        // resume decides, and the second keeps that choice even if its own answer differs.
        if (!m_kind) m_kind = portal ? Kind::portal : Kind::widgets;
    }
    co_return *m_kind;
}

QCoro::Task<FileDialogs *> DesktopFileDialogs::chosen() {
    const Kind k = co_await kind();
    co_return k == Kind::portal ? static_cast<FileDialogs *>(&m_portal) : &m_widgets;
}

QCoro::Task<std::optional<QString>> DesktopFileDialogs::saveFile(FileDialogRequest request) {
    FileDialogs *dialogs = co_await chosen();
    co_return co_await dialogs->saveFile(std::move(request));
}

QCoro::Task<std::optional<QString>> DesktopFileDialogs::openFile(FileDialogRequest request) {
    FileDialogs *dialogs = co_await chosen();
    co_return co_await dialogs->openFile(std::move(request));
}

} // namespace nubrela
