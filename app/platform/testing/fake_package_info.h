#pragma once

#include "app/platform/package_info.h"

#include <optional>

namespace nubrela::testing {

// Answers at once with `answer`.
class FakePackageInfo final : public PackageInfo {
public:
    // A copy: QCoro moves what co_return names, which would empty the member.
    QCoro::Task<std::optional<PackageVersion>> version() override {
        co_return std::optional<PackageVersion>(answer);
    }
    std::optional<PackageVersion> answer = PackageVersion{QStringLiteral("1.1.2"), QStringLiteral("17")};
};

} // namespace nubrela::testing
