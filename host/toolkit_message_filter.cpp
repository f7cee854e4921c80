#include "host/toolkit_message_filter.h"

#include <QString>
#include <QtGlobal>

#include <cstring>

namespace nubrela::host {

namespace {

QtMessageHandler previousHandler = nullptr;

bool isWebEngineRegistrationWarning(QtMsgType type, const QMessageLogContext &context,
                                    const QString &message) {
    static const QString ending = QStringLiteral(
        " is neither a QObject, nor default- and copy-constructible. You should not use it as a QML type.");
    return type == QtWarningMsg && context.category && std::strcmp(context.category, "default") == 0 &&
           message.startsWith(QLatin1String("QWebEngine")) && message.endsWith(ending);
}

void filterMessage(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (isWebEngineRegistrationWarning(type, context, message)) return;
    if (previousHandler) previousHandler(type, context, message);
}

} // namespace

void dropToolkitRegistrationWarnings() {
    if (previousHandler) return;
    previousHandler = qInstallMessageHandler(filterMessage);
}

} // namespace nubrela::host
