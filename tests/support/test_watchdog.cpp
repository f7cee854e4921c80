#include "tests/support/test_watchdog.h"

#include "tests/support/current_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <sys/prctl.h>
#include <unistd.h>

namespace nubrela::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char *kLimitOption = "--nubrela-time-limit=";

// Takes the option out of argv; gives its seconds, 0 without it.
int takeLimit(int &argc, char **argv) {
    int seconds = 0;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kLimitOption, std::strlen(kLimitOption)) == 0)
            seconds = std::atoi(argv[i] + std::strlen(kLimitOption));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return seconds;
}

// A stack of the main thread where a debugger is installed; a hang in a blocking call or a
// nested event loop shows there and nowhere else.
void printMainThreadStack(pid_t process) {
    if (::access("/usr/bin/gdb", X_OK) != 0) {
        std::fprintf(stderr, "[ WATCHDOG ] (no gdb installed for the main thread's stack)\n");
        return;
    }
    // Bounded: a debugger that cannot attach must not keep the test past ctest's limit.
    const std::string command = "timeout 20 /usr/bin/gdb -q -batch -p " + std::to_string(process) +
                                " -ex 'thread 1' -ex 'bt 40' </dev/null 1>&2 2>/dev/null";
    std::fflush(stderr);
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "[ WATCHDOG ] (gdb gave no stack)\n");
}

// What the listener and the watching thread share; the thread outlives the listener, which the
// test framework deletes at exit, so it holds its own share.
struct Watched {
    std::mutex mutex;
    std::condition_variable changed;
    std::string test; // empty between tests
    unsigned long generation = 0;
    Clock::time_point started;
};

void report(const std::string &test, std::chrono::seconds limit) {
    std::fprintf(stderr, "\n[ WATCHDOG ] %s is still running after %lld s: stopped as hung.\n", test.c_str(),
                 static_cast<long long>(limit.count()));
    if (const std::optional<WaitInProgress> wait = CurrentWait::get()) {
        const auto waited = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - wait->since);
        std::fprintf(stderr, "[ WATCHDOG ] It waits for the condition at %s:%u (in %s), for %lld s now.\n",
                     wait->where.file_name(), static_cast<unsigned>(wait->where.line()),
                     wait->where.function_name(), static_cast<long long>(waited.count()));
    } else {
        std::fprintf(stderr,
                     "[ WATCHDOG ] It is in no waitUntil: a blocking call, or an event loop of its own "
                     "(QCoro::waitFor, a dialog's exec) that never ends.\n");
    }
    printMainThreadStack(::getpid());
    std::fflush(stderr);
}

void watch(const std::shared_ptr<Watched> &watched, std::chrono::seconds limit) {
    std::unique_lock lock(watched->mutex);
    for (;;) {
        if (watched->test.empty()) {
            watched->changed.wait(lock);
            continue;
        }
        const unsigned long generation = watched->generation;
        const bool moved_on = watched->changed.wait_until(lock, watched->started + limit,
                                                          [&] { return watched->generation != generation; });
        if (moved_on) continue;
        report(watched->test, limit);
        std::abort();
    }
}

class WatchdogListener : public ::testing::EmptyTestEventListener {
public:
    explicit WatchdogListener(std::shared_ptr<Watched> watched)
        : m_watched(std::move(watched)) {}

    void OnTestStart(const ::testing::TestInfo &test) override {
        const std::lock_guard lock(m_watched->mutex);
        m_watched->test = std::string(test.test_suite_name()) + "." + test.name();
        m_watched->started = Clock::now();
        ++m_watched->generation;
        m_watched->changed.notify_all();
    }
    void OnTestEnd(const ::testing::TestInfo &) override {
        const std::lock_guard lock(m_watched->mutex);
        m_watched->test.clear();
        ++m_watched->generation;
        m_watched->changed.notify_all();
    }

private:
    std::shared_ptr<Watched> m_watched;
};

} // namespace

void installTestWatchdog(int &argc, char **argv) {
    const int seconds = takeLimit(argc, argv);
    if (seconds <= 0) return;
    // The debugger that prints the stack is a child of this process; allow it to attach where the
    // kernel allows only ancestors.
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    auto watched = std::make_shared<Watched>();
    std::thread([watched, limit = std::chrono::seconds(seconds)] { watch(watched, limit); }).detach();
    ::testing::UnitTest::GetInstance()->listeners().Append(new WatchdogListener(std::move(watched)));
}

} // namespace nubrela::testing
