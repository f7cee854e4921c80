#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QRect>

namespace nubrela::host {

// Places the main window hidden at its start geometry and shows it maximised once its first frame
// is ready, so the operator never sees an empty window; brings it forward when a second copy of
// the program asks.
class MainWindowPresenter : public QObject {
    Q_OBJECT
public:
    explicit MainWindowPresenter(QQuickWindow *window, QObject *parent = nullptr);

    void present();
    void raise();
    // Hides the window into the tray, keeping its shape (maximised, or its place and size) for
    // raise() to give it back as it was: a desktop forgets a withdrawn window's maximised state.
    void hideToTray();

private:
    QPointer<QQuickWindow> m_window;
    bool m_presented = false;
    bool m_inTray = false;
    Qt::WindowStates m_statesBeforeTray;
    QRect m_geometryBeforeTray;
};

} // namespace nubrela::host
