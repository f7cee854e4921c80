#pragma once

#include "app/platform/browser/browser_platform.h"

#include <QHash>
#include <QJsonArray>
#include <QObject>

namespace nubrela {

// The application's end of the page-to-application channel: the page calls callHandler with a
// handler's name and its arguments.
class ScriptHandlerHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void add(const QString &name, ScriptHandler handler) { m_handlers.insert(name, handler); }

    Q_INVOKABLE void callHandler(const QString &name, const QJsonArray &arguments);

private:
    QHash<QString, ScriptHandler> m_handlers;
};

} // namespace nubrela
