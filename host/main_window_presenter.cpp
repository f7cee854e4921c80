#include "host/main_window_presenter.h"

#include "host/start_up_report.h"

#include <QGuiApplication>
#include <QScreen>

namespace nubrela::host {

namespace {
constexpr QPoint kOrigin{10, 10};
constexpr QSize kSize{1280, 720};
} // namespace

MainWindowPresenter::MainWindowPresenter(QQuickWindow *window, QObject *parent)
    : QObject(parent)
    , m_window(window) {
    m_window->setTitle(QStringLiteral("Nubrela"));
    m_window->setGeometry(QRect(kOrigin, kSize));
}

void MainWindowPresenter::present() {
    // Qt Quick draws a window only once it is exposed, so the scene is completed first (all of
    // the first screen is built by now) and the window is shown maximised with that frame.
    reportStartUpFrames(m_window);
    m_presented = true;
    m_window->showMaximized();
}

void MainWindowPresenter::raise() {
    if (!m_window) return;
    // A program started hidden in the tray shows its window for the first time now.
    if (!m_presented) {
        present();
        m_window->raise();
        m_window->requestActivate();
        return;
    }
    if (m_inTray) {
        m_inTray = false;
        if (m_statesBeforeTray & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
            // The window manager dropped the state when the window was withdrawn, while Qt still
            // holds it: once the window is mapped again, the state is asked for afresh.
            m_window->show();
            const Qt::WindowStates wanted = m_statesBeforeTray & ~Qt::WindowMinimized;
            QMetaObject::invokeMethod(
                m_window,
                [window = m_window, wanted] {
                    if (!window) return;
                    window->setWindowStates(Qt::WindowNoState);
                    window->setWindowStates(wanted);
                },
                Qt::QueuedConnection);
        } else {
            m_window->setGeometry(m_geometryBeforeTray);
            m_window->show();
        }
        m_window->raise();
        m_window->requestActivate();
        return;
    }
    if (m_window->windowStates() & Qt::WindowMinimized)
        m_window->setWindowStates((m_window->windowStates() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

void MainWindowPresenter::hideToTray() {
    if (!m_window) return;
    if (!m_inTray) {
        m_statesBeforeTray = m_window->windowStates();
        m_geometryBeforeTray = m_window->geometry();
    }
    m_inTray = true;
    m_window->hide();
}

} // namespace nubrela::host
