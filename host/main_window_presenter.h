#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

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

private:
    QPointer<QQuickWindow> m_window;
    bool m_presented = false;
};

} // namespace nubrela::host
