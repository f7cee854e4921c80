/*
 * Answers with the version and build number compiled in, so the result is never nullopt.
 */
#include "app/platform/package_info.h"

namespace nubrela {

QCoro::Task<std::optional<PackageVersion>> BuiltPackageInfo::version() {
    co_return PackageVersion{QStringLiteral(NUBRELA_VERSION), QString::number(NUBRELA_BUILD_NUMBER)};
}

} // namespace nubrela
