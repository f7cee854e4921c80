# The configuration of a release build, as Debian's own tools would build the package: hardening
# on, their optimisation (-O2; CMake's -O3 inlines so deep that GCC 12 warns falsely of
# uninitialised values in Qt's containers), no debugging information (the binaries are stripped).
# Sourced by scripts/package and scripts/test, so that the package is made from the build that the
# tests ran on.
#   nubrela_release_cmake_args   sets the array release_cmake_args
nubrela_release_cmake_args() {
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    local cxxflags
    cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS | sed 's/-g //')"
    release_cmake_args=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS=$cxxflags" -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG
        "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)")
}
