/*
 * Defines the logging categories the layers write to and turns the exception being handled into
 * text for a log line. That text is found by rethrowing the exception and letting the handlers'
 * order choose the wording, so outside a catch block there is only a placeholder.
 */
#include "app/models/log_categories.h"

#include <nlohmann/json.hpp>

#include <exception>

namespace nubrela {

Q_LOGGING_CATEGORY(lcService, "nubrela.service", QtWarningMsg)
Q_LOGGING_CATEGORY(lcMonitoring, "nubrela.monitoring", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPlatform, "nubrela.platform", QtWarningMsg)
Q_LOGGING_CATEGORY(lcProviders, "nubrela.providers", QtWarningMsg)
Q_LOGGING_CATEGORY(lcScreens, "nubrela.screens", QtWarningMsg)
Q_LOGGING_CATEGORY(lcConsole, "nubrela.console", QtWarningMsg)
Q_LOGGING_CATEGORY(lcHost, "nubrela.host", QtWarningMsg)
Q_LOGGING_CATEGORY(lcControlRoom, "nubrela.controlroom", QtWarningMsg)

QString currentExceptionText() {
    const std::exception_ptr current = std::current_exception();
    if (!current) return QStringLiteral("no exception");
    try {
        // The JSON handler must stand before the general one: nlohmann's exceptions derive from
        // std::exception, whose branch would log their what() text.
        std::rethrow_exception(current);
    } catch (const nlohmann::json::exception &error) {
        return QStringLiteral("JSON error %1").arg(error.id);
    } catch (const std::exception &error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QStringLiteral("an exception of unknown type");
    }
}

} // namespace nubrela
