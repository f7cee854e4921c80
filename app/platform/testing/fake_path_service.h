#pragma once

#include "app/platform/path_service.h"

#include <QTemporaryDir>

namespace nubrela::testing {

// The per-user folder is a temporary folder of its own.
class TemporaryPathService final : public PathService {
public:
    QString applicationSupportFolder() override { return folder.path(); }
    QTemporaryDir folder;
};

} // namespace nubrela::testing
