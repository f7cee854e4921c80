/*
 * Implements the browser platform on Qt WebEngine profiles. Creating an environment first makes
 * its folder, then builds a profile on it with a request interceptor attached. Views created from
 * that environment share both, so the rules for requests apply across the whole profile.
 */
#include "app/platform/browser/web_engine_platform.h"

#include "app/platform/browser/console_request_rules.h"
#include "app/platform/browser/web_engine_view.h"
#include "app/platform/owner_only.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QQuickWebEngineProfile>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

namespace nubrela {

namespace {

// Owns the profile through a guarded pointer, since the profile is a QObject that can be deleted
// elsewhere; createView() and the destructor test it before use.
class WebEngineEnvironment final : public BrowserEnvironment {
public:
    explicit WebEngineEnvironment(const QString &userDataFolder)
        : m_profile(new QQuickWebEngineProfile) {
        // Unique per folder: the scheme's folder and the unit's inside it.
        // Made here, owner-only, before the engine makes it with the umask's mode.
        owner_only::makeFolder(QFileInfo(userDataFolder).absolutePath());
        owner_only::makeFolder(userDataFolder);
        const QFileInfo folder(userDataFolder);
        // For /data/web/unit1 the name is "web-unit1". The path must come without a trailing
        // slash, or its last part would read as empty.
        m_profile->setStorageName(QFileInfo(folder.path()).fileName() + QLatin1Char('-') + folder.fileName());
        m_profile->setPersistentStoragePath(userDataFolder);
        m_profile->setCachePath(userDataFolder + QStringLiteral("/cache"));
        // The profile is the parent and deletes the interceptor with itself, so this plain pointer
        // is valid just as long as m_profile is not null.
        m_requestRules = new ConsoleRequestRules(m_profile);
        m_profile->setUrlRequestInterceptor(m_requestRules);
    }

    // The view item may still hold the profile while its page is being torn down.
    ~WebEngineEnvironment() override {
        // Deletion waits for the event loop, so the profile and its interceptor outlive this
        // object for a moment.
        if (m_profile) m_profile->deleteLater();
    }

    std::unique_ptr<BrowserView> createView(QObject *viewItem, QObject *channel,
                                            const BrowserViewSettings &settings,
                                            const BrowserRequest &initialRequest,
                                            BrowserCallbacks callbacks) override {
        // Callers get null once the profile is gone.
        if (!m_profile) return nullptr;
        auto view = std::make_unique<WebEngineBrowserView>(viewItem, channel, *m_profile, *m_requestRules,
                                                           std::move(callbacks));
        // Settings go in before the first load, so that the first page already runs under them.
        view->applySettings(settings);
        view->load(initialRequest);
        return view;
    }

    QObject *profileObject() override { return m_profile; }

private:
    QPointer<QQuickWebEngineProfile> m_profile;
    ConsoleRequestRules *m_requestRules = nullptr;
};

} // namespace

std::optional<QString> WebEngineBrowserPlatform::runtimeVersion() {
    const char *version = qWebEngineChromiumVersion();
    // A null or empty version string both count as no runtime.
    if (!version || !*version) return std::nullopt;
    return QString::fromLatin1(version);
}

QCoro::Task<std::variant<std::unique_ptr<BrowserEnvironment>, QString>>
WebEngineBrowserPlatform::createEnvironment(QString userDataFolder, QStringList additionalArguments) {
    // The browser's arguments are fixed per process; the console passes none.
    if (!additionalArguments.isEmpty())
        co_return QStringLiteral("additional browser arguments are not supported");
    // Tried before the environment is built because a constructor cannot return the reason as
    // text.
    if (!owner_only::makeFolder(userDataFolder))
        co_return QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(userDataFolder));
    co_return std::unique_ptr<BrowserEnvironment>(std::make_unique<WebEngineEnvironment>(userDataFolder));
}

} // namespace nubrela
