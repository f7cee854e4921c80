#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace nubrela {

struct PackageVersion {
    QString version;     // "1.1.2"
    QString buildNumber; // "17"
};

// The application's own version, as the package that installed it states it.
class PackageInfo {
public:
    virtual ~PackageInfo() = default;
    virtual QCoro::Task<std::optional<PackageVersion>> version() = 0;
};

// The version this program was built as.
class BuiltPackageInfo final : public PackageInfo {
public:
    QCoro::Task<std::optional<PackageVersion>> version() override;
};

} // namespace nubrela
