#pragma once

#include "app/platform/url_launcher.h"

#include <QList>
#include <QUrl>

namespace nubrela::testing {

// Records every address handed to the desktop.
class FakeUrlLauncher final : public UrlLauncher {
public:
    bool launch(const QUrl &url) override {
        launched.append(url);
        return true;
    }
    QList<QUrl> launched;
};

} // namespace nubrela::testing
