#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <source_location>

namespace nubrela::testing {

// Where a test waits for a condition, and since when: what the watchdog names when a test hangs.
struct WaitInProgress {
    std::source_location where;
    std::chrono::steady_clock::time_point since;
};

class CurrentWait {
public:
    static std::optional<WaitInProgress> get() {
        const std::lock_guard lock(mutex());
        return slot();
    }

    // Marks a wait for as long as it lives; a wait inside another's condition gives the outer one
    // back when it ends.
    class Mark {
    public:
        explicit Mark(std::source_location where) {
            const std::lock_guard lock(mutex());
            m_outer = slot();
            slot() = WaitInProgress{where, std::chrono::steady_clock::now()};
        }
        ~Mark() {
            const std::lock_guard lock(mutex());
            slot() = m_outer;
        }
        Mark(const Mark &) = delete;
        Mark &operator=(const Mark &) = delete;

    private:
        std::optional<WaitInProgress> m_outer;
    };

private:
    static std::mutex &mutex() {
        static std::mutex held;
        return held;
    }
    static std::optional<WaitInProgress> &slot() {
        static std::optional<WaitInProgress> held;
        return held;
    }
};

} // namespace nubrela::testing
