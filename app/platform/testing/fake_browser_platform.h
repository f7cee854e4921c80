#pragma once

#include "app/platform/browser/browser_platform.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

namespace nubrela::testing {

// A view that records what the screen asks of it; the screen's callbacks are kept so that a test
// can play the browser's side (a load that ends, fails, is challenged ...).
class FakeBrowserView final : public BrowserView {
public:
    void load(const BrowserRequest &request) override { loads.append(request); }
    bool canGoBack() const override { return historyAllowsBack; }
    void goBack() override { ++backs; }
    void reload() override { ++reloads; }
    void runScript(const QString &script) override { scripts.append(script); }
    QCoro::Task<bool> callDevToolsMethod(QString method, QJsonObject) override {
        devToolsCalls.append(method);
        co_return true;
    }
    void addScriptHandler(const QString &name, ScriptHandler) override { handlers.append(name); }
    QString scriptHandlerBootstrap() const override { return {}; }
    QObject *eventSink() override { return &sink; }

    BrowserCallbacks callbacks;
    QList<BrowserRequest> loads; // the first request included
    QStringList scripts, handlers, devToolsCalls;
    bool historyAllowsBack = false;
    int backs = 0, reloads = 0;
    QObject sink;
};

// Either stands in for the whole browser (views are FakeBrowserViews), or, with a real platform
// given, passes everything to it and only pretends the runtime is missing while told so.
class FakeBrowserPlatform final : public BrowserPlatform {
public:
    FakeBrowserPlatform() = default;
    explicit FakeBrowserPlatform(BrowserPlatform &real)
        : m_real(&real) {}

    std::optional<QString> runtimeVersion() override {
        if (!runtimeInstalled) return std::nullopt;
        return m_real ? m_real->runtimeVersion() : std::optional<QString>(QStringLiteral("102.0"));
    }
    QCoro::Task<std::variant<std::unique_ptr<BrowserEnvironment>, QString>>
    createEnvironment(QString userDataFolder, QStringList additionalArguments) override {
        folders.append(userDataFolder);
        if (m_real) co_return co_await m_real->createEnvironment(userDataFolder, additionalArguments);
        if (!environmentFailure.isEmpty()) co_return environmentFailure;
        co_return std::unique_ptr<BrowserEnvironment>(std::make_unique<Environment>(*this));
    }

    bool runtimeInstalled = true;
    QString environmentFailure;          // when set, environments cannot be made, for this reason
    QStringList folders;                 // asked for, in order
    FakeBrowserView *lastView = nullptr; // of the fake environments; gone with its screen
    QObject *lastProfile = nullptr;      // of the environment made last; gone with it
    int liveEnvironments = 0;            // made and not yet disposed

private:
    class Environment final : public BrowserEnvironment {
    public:
        explicit Environment(FakeBrowserPlatform &platform)
            : m_platform(platform) {
            ++m_platform.liveEnvironments;
            m_platform.lastProfile = &m_profile;
        }
        ~Environment() override {
            --m_platform.liveEnvironments;
            if (m_platform.lastProfile == &m_profile) m_platform.lastProfile = nullptr;
        }
        std::unique_ptr<BrowserView> createView(QObject *, QObject *, const BrowserViewSettings &,
                                                const BrowserRequest &initialRequest,
                                                BrowserCallbacks callbacks) override {
            auto view = std::make_unique<FakeBrowserView>();
            view->callbacks = std::move(callbacks);
            view->load(initialRequest);
            m_platform.lastView = view.get();
            return view;
        }
        QObject *profileObject() override { return &m_profile; }

    private:
        FakeBrowserPlatform &m_platform;
        QObject m_profile;
    };

    BrowserPlatform *m_real = nullptr;
};

} // namespace nubrela::testing
