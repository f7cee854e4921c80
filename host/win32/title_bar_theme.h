#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWindow>

namespace nubrela::host {

// Keeps the main window's title bar dark or light as the user's "AppsUseLightTheme" setting says,
// read again whenever the system reports a colourisation change. Without the setting the title
// bar keeps the system default.
class TitleBarTheme final : public QAbstractNativeEventFilter {
public:
    explicit TitleBarTheme(QWindow *window);

    void apply();
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    QPointer<QWindow> m_window;
};

} // namespace nubrela::host
