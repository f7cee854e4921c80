#pragma once

#include <QUrl>

namespace nubrela {

// Hands an address to the operating system's handler for its scheme (mail, telephone, ...).
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // False when no handler took it.
    virtual bool launch(const QUrl &url) = 0;
};

class DesktopUrlLauncher final : public UrlLauncher {
public:
    bool launch(const QUrl &url) override;
};

} // namespace nubrela
