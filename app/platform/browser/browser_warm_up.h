#pragma once

#include "app/platform/browser/browser_platform.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>

namespace nubrela {

// The browser environment of one unit, made while an open of its console is likely (the pointer or
// the focus on its card, a tap whose status check is on the wire) or kept from the console that
// just closed, so that the console finds the browser engine and the unit's profile already up.
// Never made while no open is likely: started ahead of any sign, the engine's helper processes
// would sit in memory all day for a console that may never open; for the same reason what it holds
// goes once no sign has renewed it for its lifetime. Holds at most one environment.
//
// Each environment carries the trust it may be used under (the unit's pinned key): the browser
// remembers the certificates it accepted, so a profile used under another pin is never handed out.
class BrowserWarmUp : public QObject {
    Q_OBJECT
public:
    BrowserWarmUp(BrowserPlatform &browser, std::chrono::milliseconds lifetime, QObject *parent = nullptr);
    ~BrowserWarmUp() override;

    // Starts making the environment of that user-data folder, unless it is already made or being
    // made under that trust; one prepared for another folder or trust goes. Renews the lifetime.
    void prepare(const QString &userDataFolder, const QByteArray &trust);
    // The environment prepared for that folder and trust, handed over once; null when there is
    // none ready for it. Whatever was prepared goes either way: a console never meets a second
    // profile of its own folder, nor leaves another unit's behind.
    std::unique_ptr<BrowserEnvironment> take(const QString &userDataFolder, const QByteArray &trust);
    // A console that closed gives its environment back, for the next open of the same unit within
    // the lifetime.
    void keep(const QString &userDataFolder, const QByteArray &trust,
              std::unique_ptr<BrowserEnvironment> environment);
    // The open did not happen (its check said no): what was prepared for that folder goes.
    void discard(const QString &userDataFolder);
    // Whatever was prepared goes.
    void clear();

    // The folder an environment is made, being made or kept for; empty when none.
    QString preparedFolder() const { return m_folder; }

private:
    QCoro::Task<> make(QString userDataFolder, quint64 generation);
    void hold(const QString &userDataFolder, const QByteArray &trust);

    BrowserPlatform &m_browser;
    QString m_folder;
    QByteArray m_trust;
    quint64 m_generation = 0; // of the preparation under way; an older one's result is dropped
    std::unique_ptr<BrowserEnvironment> m_environment;
    QTimer m_lifetime;
};

} // namespace nubrela
