/*
 * Passes addresses to Qt's desktop services and returns their answer unchanged.
 */
#include "app/platform/url_launcher.h"

#include <QDesktopServices>

namespace nubrela {

bool DesktopUrlLauncher::launch(const QUrl &url) {
    return QDesktopServices::openUrl(url);
}

} // namespace nubrela
