/*
 * Keeps at most one browser environment ready ahead of its use and hands it over once. prepare()
 * starts the make() coroutine with the current generation number, and clear() raises that number,
 * so a creation still under way finds itself outdated when it resumes.
 */
#include "app/platform/browser/browser_warm_up.h"

#include <QPointer>

namespace nubrela {

BrowserWarmUp::BrowserWarmUp(BrowserPlatform &browser, QObject *parent)
    : QObject(parent)
    , m_browser(browser) {}

BrowserWarmUp::~BrowserWarmUp() = default;

void BrowserWarmUp::prepare(const QString &userDataFolder) {
    if (userDataFolder.isEmpty() || userDataFolder == m_folder) return;
    clear();
    m_folder = userDataFolder;
    make(userDataFolder, m_generation);
}

std::unique_ptr<BrowserEnvironment> BrowserWarmUp::take(const QString &userDataFolder) {
    std::unique_ptr<BrowserEnvironment> environment;
    // An environment still being made gives null here. The clear() below then outdates it: make()
    // was given generation 1, say, and finds 2 when it resumes.
    if (userDataFolder == m_folder) environment = std::move(m_environment);
    clear();
    return environment;
}

void BrowserWarmUp::discard(const QString &userDataFolder) {
    if (userDataFolder == m_folder) clear();
}

QCoro::Task<> BrowserWarmUp::make(QString userDataFolder, quint64 generation) {
    // This object may be destroyed during the wait, so the guard has to be tested before any
    // member is read again.
    const QPointer self(this);
    const QStringList noArguments;
    auto made = co_await m_browser.createEnvironment(userDataFolder, noArguments);
    // Taken, discarded or replaced meanwhile: the environment goes with this frame.
    if (!self || generation != m_generation) co_return;
    if (auto *environment = std::get_if<std::unique_ptr<BrowserEnvironment>>(&made))
        m_environment = std::move(*environment);
    else
        m_folder.clear(); // the console makes its own and shows why that fails
}

void BrowserWarmUp::clear() {
    ++m_generation;
    m_folder.clear();
    m_environment.reset();
}

} // namespace nubrela
