/*
 * Maps the outcome of a configuration check to the pair of translation keys shown when the record
 * is refused. The two overloads of refusalDialog() serve two different checks and share helpers,
 * so the same cause reads the same in both. An ok result maps to no dialog, which the caller takes
 * as leave to continue.
 */
#include "app/features/form/config_form_dialogs.h"

namespace nubrela::config_form {

namespace {
RefusalDialog wrongWebServerCredentialsDialog() {
    return {QStringLiteral("web_server_auth_error_title"),
            QStringLiteral("wrong_web_server_credentials_message")};
}
RefusalDialog wrongCredentialsDialog() {
    return {QStringLiteral("connection_error"), QStringLiteral("wrong_userpass_message")};
}
} // namespace

RefusalDialog unreachableDialog() {
    return {QStringLiteral("connection_error"), QStringLiteral("system_unreachable")};
}

std::optional<RefusalDialog> refusalDialog(NbrValidationResult result) {
    switch (result) {
    case NbrValidationResult::ok: return std::nullopt;
    case NbrValidationResult::unreachable: return unreachableDialog();
    case NbrValidationResult::wrongWebServerCredentials: return wrongWebServerCredentialsDialog();
    case NbrValidationResult::wrongCredentials: return wrongCredentialsDialog();
    case NbrValidationResult::notEnabled:
        return RefusalDialog{QStringLiteral("not_enabled_title"), QStringLiteral("not_enabled_message")};
    case NbrValidationResult::incompatible:
        return RefusalDialog{QStringLiteral("incompatible_title"), QStringLiteral("incompatible_message")};
    }
    // The switch has no default, which lets a compiler warn about an enumerator without a case. A
    // value outside the enumerators ends up here and is refused, not taken for ok.
    return unreachableDialog();
}

std::optional<RefusalDialog> refusalDialog(GetAlertValidationResult result) {
    switch (result) {
    case GetAlertValidationResult::ok: return std::nullopt;
    case GetAlertValidationResult::unreachable: return unreachableDialog();
    case GetAlertValidationResult::wrongWebServerCredentials: return wrongWebServerCredentialsDialog();
    case GetAlertValidationResult::wrongCredentials: return wrongCredentialsDialog();
    case GetAlertValidationResult::incompatible:
        // Incompatibility has keys of its own here, because the alert service can be the
        // unsuitable one after the main service has passed.
        return RefusalDialog{QStringLiteral("alert_incompatible_title"),
                             QStringLiteral("alert_incompatible_message")};
    }
    return unreachableDialog();
}

} // namespace nubrela::config_form
