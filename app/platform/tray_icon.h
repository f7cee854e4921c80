#pragma once

#include <QObject>
#include <QString>

namespace nubrela {

// The program's icon in the desktop's tray (a StatusNotifierItem on the session bus on Linux):
// one look when all is fine, another when something needs the operator, a tooltip and a menu
// with "open" and "quit".
class TrayIcon : public QObject {
    Q_OBJECT
public:
    enum class Look { allFine, needsAttention };

    using QObject::QObject;
    ~TrayIcon() override = default;

    // Whether a tray host is there to show the icon. Without one the program cannot go on
    // unseen, so closing its window must end it.
    virtual bool isAvailable() const = 0;
    virtual void show(Look look, const QString &toolTip, const QString &openText,
                      const QString &quitText) = 0;
    virtual void hide() = 0;

Q_SIGNALS:
    // The icon was activated, or "open" chosen in its menu.
    void openRequested();
    void quitRequested();
};

} // namespace nubrela
