#include "tools/irigsim/frame_clock.h"

#include "tools/irigsim/stop_request.h"

#include <cerrno>
#include <ctime>

namespace {

bool SleepUntil(clockid_t clock, const timespec& target) {
    while (!StopRequested()) {
        const int rc = clock_nanosleep(clock, TIMER_ABSTIME, &target, nullptr);
        if (rc == 0) {
            return true;
        }
        if (rc != EINTR) {
            return false;
        }
    }
    return false;
}

} // namespace

int64_t NowUtcSeconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

bool SleepUnlessStopped(std::chrono::milliseconds duration) {
    timespec target{};
    clock_gettime(CLOCK_MONOTONIC, &target);
    const auto ns = target.tv_nsec + std::chrono::nanoseconds(duration).count();
    target.tv_sec += static_cast<time_t>(ns / 1'000'000'000);
    target.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    return SleepUntil(CLOCK_MONOTONIC, target);
}
