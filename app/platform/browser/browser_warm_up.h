#pragma once

#include "app/platform/browser/browser_platform.h"

#include <QObject>
#include <QString>

#include <memory>

namespace nubrela {

// The browser environment of one unit, made while the unit's status check is on the wire, so that
// its console finds the browser engine and the unit's profile already up. Made only for a card that
// was tapped: started ahead of any tap, the engine's helper processes would sit in memory all day
// for a console that may never open. Holds at most one environment; the console takes it, or the
// tap lets it go when the check sends the operator elsewhere.
class BrowserWarmUp : public QObject {
    Q_OBJECT
public:
    explicit BrowserWarmUp(BrowserPlatform &browser, QObject *parent = nullptr);
    ~BrowserWarmUp() override;

    // Starts making the environment of that user-data folder, unless it is already made or being
    // made; one prepared for another folder goes.
    void prepare(const QString &userDataFolder);
    // The environment prepared for that folder, handed over once; null when there is none ready
    // for it. Whatever was prepared goes either way: a console never meets a second profile of its
    // own folder, nor leaves another unit's behind.
    std::unique_ptr<BrowserEnvironment> take(const QString &userDataFolder);
    // The tap did not open the console: what was prepared for that folder goes.
    void discard(const QString &userDataFolder);
    // Whatever was prepared goes.
    void clear();

    // The folder an environment is made or being made for; empty when none.
    QString preparedFolder() const { return m_folder; }

private:
    QCoro::Task<> make(QString userDataFolder, quint64 generation);

    BrowserPlatform &m_browser;
    QString m_folder;
    quint64 m_generation = 0; // of the preparation under way; an older one's result is dropped
    std::unique_ptr<BrowserEnvironment> m_environment;
};

} // namespace nubrela
