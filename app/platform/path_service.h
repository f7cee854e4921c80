#pragma once

#include <QString>

namespace nubrela {

// Where the application keeps its per-user files (browser profiles among them).
class PathService {
public:
    virtual ~PathService() = default;
    // The per-user application support folder, created when missing and readable by its owner
    // alone; empty when it cannot be made.
    virtual QString applicationSupportFolder() = 0;
};

class StandardPathService final : public PathService {
public:
    QString applicationSupportFolder() override;
};

} // namespace nubrela
