#pragma once

#include "app/platform/browser/browser_platform.h"

namespace nubrela {

// The embedded browser on Qt WebEngine: an environment is a persistent profile kept in the
// user-data folder, with the header rule of the screen's own requests.
class WebEngineBrowserPlatform final : public BrowserPlatform {
public:
    std::optional<QString> runtimeVersion() override;
    QCoro::Task<std::variant<std::unique_ptr<BrowserEnvironment>, QString>>
    createEnvironment(QString userDataFolder, QStringList additionalArguments) override;
};

} // namespace nubrela
