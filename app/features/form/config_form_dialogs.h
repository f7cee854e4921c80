#pragma once

#include "app/service/service_results.h"

#include <QString>

#include <optional>

namespace nubrela::config_form {

// The translation keys of the dialog that tells the operator why a check refused the record.
struct RefusalDialog {
    QString titleKey;
    QString messageKey;
};

RefusalDialog unreachableDialog();
// Nothing for ok: the sequence goes on.
std::optional<RefusalDialog> refusalDialog(NbrValidationResult result);
std::optional<RefusalDialog> refusalDialog(GetAlertValidationResult result);

} // namespace nubrela::config_form
