/*
 * Builds the fixed list of three demo systems on the loopback address, which differ in id, name,
 * port, password and alert setting.
 */
#include "tools/demo-config/demo_units.h"

namespace nubrela::demo {
namespace {

Configuration unit(const char *id, const char *name, qint64 port, const char *password, bool alerts) {
    Configuration::Fields fields;
    fields.id = QString::fromLatin1(id);
    fields.name = QString::fromLatin1(name);
    fields.url = QStringLiteral("127.0.0.1");
    fields.port = port;
    fields.username = QStringLiteral("admin");
    fields.password = QString::fromLatin1(password);
    fields.useMobileUI = false;
    fields.enableAlertNotifications = alerts;
    return Configuration(fields);
}

} // namespace

ConfigurationList demoConfigurations(qint64 finePort, qint64 disabledPort, qint64 wrongPasswordPort) {
    // The ports are taken as given; main has already held them to 1 to 65535. Only the third unit
    // has alerts off.
    return {
        unit("5d0c1f4e-8a3b-4c2d-9e1f-000000000001", "Demo - sound unit", finePort, "admin", true),
        unit("5d0c1f4e-8a3b-4c2d-9e1f-000000000002", "Demo - unit not enabled", disabledPort, "admin", true),
        unit("5d0c1f4e-8a3b-4c2d-9e1f-000000000003", "Demo - wrong password", wrongPasswordPort,
             "not-the-password", false)};
}

} // namespace nubrela::demo
