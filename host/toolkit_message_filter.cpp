/*
 * Cuts known start-up noise by two separate routes. One puts a filter before Qt's process-wide
 * message handler, keeps the displaced handler in a file-level pointer and forwards to it what the
 * filter lets through. The other turns off logging categories and adds a flag to the environment.
 */
#include "host/toolkit_message_filter.h"

#include <QByteArray>
#include <QLoggingCategory>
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
    // The category may be null, and strcmp must not see that; "default" is the category of a plain
    // qWarning().
    return type == QtWarningMsg && context.category && std::strcmp(context.category, "default") == 0 &&
           message.startsWith(QLatin1String("QWebEngine")) && message.endsWith(ending);
}

void filterMessage(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (isWebEngineRegistrationWarning(type, context, message)) return;
    if (previousHandler) previousHandler(type, context, message);
}

} // namespace

void dropToolkitRegistrationWarnings() {
    // A second installation would return filterMessage itself as the previous handler, and
    // forwarding would then recurse without end.
    if (previousHandler) return;
    previousHandler = qInstallMessageHandler(filterMessage);
}

void quietBrowserEngineUnlessAsked() {
    if (qgetenv("QT_LOGGING_RULES").contains("qt.webengine")) return;
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false\n"
                                                    "qt.webenginecontext.debug=false"));
    // Flags already set are kept: "--disable-gpu" becomes "--disable-gpu --log-level=3".
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.contains("--log-level")) return;
    // Fatal errors only: Chromium writes its own lines to the terminal, past Qt's logging.
    flags += flags.isEmpty() ? "--log-level=3" : " --log-level=3";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

} // namespace nubrela::host
