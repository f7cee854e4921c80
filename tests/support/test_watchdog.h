#pragma once

namespace nubrela::testing {

// Stops a hung test before ctest's own limit does, and says which test it was, what it waited
// for and where its main thread stood. The limit comes as `--nubrela-time-limit=SECONDS`, which
// nubrela_add_gtest gives each test below its ctest TIMEOUT; this takes it out of the arguments.
// Without it nothing is watched. Call after InitGoogleTest.
void installTestWatchdog(int &argc, char **argv);

} // namespace nubrela::testing
