// The speech bridge the console puts into every page it loads.
#include "app/features/console/web_console_screen_state.h"
#include <QFile>

namespace nubrela {

namespace {

const QString &speechScript() {
    static const QString script = [] {
        QFile file(QStringLiteral(":/Nubrela/assets/js/speech_bridge.js"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return script;
}

} // namespace

void WebConsoleScreenState::injectSpeechScript() {
    if (!m_browserView) return;
    m_browserView->runScript(m_browserView->scriptHandlerBootstrap() + QStringLiteral(";\n") +
                             speechScript());
}

} // namespace nubrela
