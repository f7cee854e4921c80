#include "watch/thread_cpu_time.h"

#include <ctime> // clock_gettime, CLOCK_THREAD_CPUTIME_ID (POSIX, through glibc's time.h)

namespace nubrela {

std::chrono::nanoseconds threadCpuTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

} // namespace nubrela
