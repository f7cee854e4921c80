/*
 * Reads the user's theme value from the registry and hands its inverse to the desktop window
 * manager as the dark title bar attribute. The event filter repeats this on a colourisation
 * message, so it has to be installed on the application to follow later changes.
 */
#include "host/win32/title_bar_theme.h"

#include <dwmapi.h>
#include <windows.h>

namespace nubrela::host {

namespace {
constexpr DWORD kUseImmersiveDarkMode = 20; // DWMWA_USE_IMMERSIVE_DARK_MODE

// -1 when the value cannot be read.
int appsUseLightTheme() {
    DWORD value = 0;
    DWORD size = sizeof value;
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    return status == ERROR_SUCCESS ? int(value) : -1;
}
} // namespace

TitleBarTheme::TitleBarTheme(QWindow *window)
    : m_window(window) {}

void TitleBarTheme::apply() {
    // The pointer clears itself when the window is destroyed, so a message arriving later does
    // nothing.
    if (!m_window) return;
    const int light = appsUseLightTheme();
    if (light < 0) return;
    // The sense is inverted: 0 (not light) gives TRUE, 1 gives FALSE.
    const BOOL dark = light == 0 ? TRUE : FALSE;
    DwmSetWindowAttribute(reinterpret_cast<HWND>(m_window->winId()), kUseImmersiveDarkMode, &dark,
                          sizeof dark);
}

bool TitleBarTheme::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
    if (eventType != "windows_generic_MSG") return false;
    const MSG *msg = static_cast<const MSG *>(message);
    if (msg->message == WM_DWMCOLORIZATIONCOLORCHANGED) apply();
    // The message is only observed; returning true would keep it from Qt.
    return false;
}

} // namespace nubrela::host
