#pragma once

#include <chrono>

namespace nubrela {

// The processor time the calling thread has used so far.
std::chrono::nanoseconds threadCpuTime();

} // namespace nubrela
