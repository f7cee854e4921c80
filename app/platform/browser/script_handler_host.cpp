/*
 * Runs the handler registered under the name the page gives; an unknown name is ignored.
 */
#include "app/platform/browser/script_handler_host.h"

namespace nubrela {

void ScriptHandlerHost::callHandler(const QString &name, const QJsonArray &arguments) {
    const auto found = m_handlers.constFind(name);
    if (found != m_handlers.constEnd()) (*found)(arguments);
}

} // namespace nubrela
