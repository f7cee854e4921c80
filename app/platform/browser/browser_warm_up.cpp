/*
 * Keeps one slot of folder, trust and environment, which is filled either by the asynchronous
 * make() or directly by keep(). Emptying the slot goes through clear(), which also advances the
 * generation, so a creation still running finds its number outdated and drops its result.
 */
#include "app/platform/browser/browser_warm_up.h"

#include <QPointer>

namespace nubrela {

BrowserWarmUp::BrowserWarmUp(BrowserPlatform &browser, std::chrono::milliseconds lifetime, QObject *parent)
    : QObject(parent)
    , m_browser(browser) {
    m_lifetime.setSingleShot(true);
    m_lifetime.setInterval(lifetime);
    connect(&m_lifetime, &QTimer::timeout, this, &BrowserWarmUp::clear);
}

BrowserWarmUp::~BrowserWarmUp() = default;

void BrowserWarmUp::prepare(const QString &userDataFolder, const QByteArray &trust) {
    if (userDataFolder.isEmpty()) return;
    // A repeated sign only restarts the timer, whether the environment is ready or still being
    // made.
    if (userDataFolder == m_folder && trust == m_trust) {
        m_lifetime.start();
        return;
    }
    hold(userDataFolder, trust);
    // The generation is read after hold(), whose clear() advances it; a number read earlier would
    // make the new result look outdated.
    make(userDataFolder, m_generation);
}

std::unique_ptr<BrowserEnvironment> BrowserWarmUp::take(const QString &userDataFolder,
                                                        const QByteArray &trust) {
    std::unique_ptr<BrowserEnvironment> environment;
    // Moved out before clear() resets the member. While creation is still running this yields
    // null, and clear() then disowns the late result.
    if (userDataFolder == m_folder && trust == m_trust) environment = std::move(m_environment);
    clear();
    return environment;
}

void BrowserWarmUp::keep(const QString &userDataFolder, const QByteArray &trust,
                         std::unique_ptr<BrowserEnvironment> environment) {
    if (userDataFolder.isEmpty() || !environment) return;
    hold(userDataFolder, trust);
    m_environment = std::move(environment);
}

void BrowserWarmUp::discard(const QString &userDataFolder) {
    if (userDataFolder == m_folder) clear();
}

void BrowserWarmUp::hold(const QString &userDataFolder, const QByteArray &trust) {
    clear();
    m_folder = userDataFolder;
    m_trust = trust;
    m_lifetime.start();
}

QCoro::Task<> BrowserWarmUp::make(QString userDataFolder, quint64 generation) {
    // The object may be destroyed during the await, so the pointer is tested before any member is
    // read.
    const QPointer self(this);
    const QStringList noArguments;
    auto made = co_await m_browser.createEnvironment(userDataFolder, noArguments);
    // Taken, discarded or replaced meanwhile: the environment goes with this frame.
    if (!self || generation != m_generation) co_return;
    if (auto *environment = std::get_if<std::unique_ptr<BrowserEnvironment>>(&made))
        m_environment = std::move(*environment);
    else
        clear(); // the console makes its own and shows why that fails
}

void BrowserWarmUp::clear() {
    // Preparing folder A gives generation 1, then folder B gives 2; A's result arrives with 1 and
    // is dropped.
    ++m_generation;
    m_lifetime.stop();
    m_folder.clear();
    m_trust.clear();
    m_environment.reset();
}

} // namespace nubrela
