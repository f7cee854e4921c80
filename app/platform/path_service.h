#pragma once

#include <QString>

namespace nubrela {

// Where the application keeps its per-user files (browser profiles among them).
class PathService {
public:
    virtual ~PathService() = default;
    // The per-user application support folder, created when missing; empty when it cannot be.
    virtual QString applicationSupportFolder() = 0;
};

class StandardPathService final : public PathService {
public:
    QString applicationSupportFolder() override;
};

} // namespace nubrela
