// Prints how many frames THealthMonitor::Check judges per second (goal: at
// least 2 million), on an hour of consecutive frames from the simulator's
// encoder that pass every check, and on the same frames with faults mixed in;
// and what one health record costs to format.

#include "health/health_monitor.h"
#include "health/health_record.h"
#include "tools/irigsim/irig_encoder.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int64_t NanosPerSecond = 1'000'000'000;
constexpr int64_t StartSeconds = 1'798'761'600 - 1800; // half an hour before 2027

// Keeps the compiler from dropping or hoisting work whose result is unused.
template <typename T> void KeepAlive(T& value) {
    asm volatile("" : : "r"(&value) : "memory");
}

// CPU time of this thread: time spent waiting for a core on a busy machine
// does not count against the checks.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::vector<std::u16string> HourOfFrames(bool withFaults) {
    const TControlFields control{.OffsetHours = 5, .TimeQuality = 2, .ContinuousTimeQuality = 1};
    std::vector<std::u16string> frames;
    for (int64_t s = StartSeconds; s < StartSeconds + 3600; ++s) {
        // The device's time of day: UTC - 5 h, carried with offset +5.
        const std::string text = EncodeFrame(UtcTimeFromSeconds(s - 5 * 3600), control);
        std::u16string frame(text.begin(), text.end());
        if (withFaults) {
            const int64_t n = s - StartSeconds;
            if (n % 7 == 0) {
                frame[n % 74] = frame[n % 74] == u'1' ? u'0' : frame[n % 74] == u'0' ? u'1' : u'M';
            } else if (n % 11 == 0) {
                frame.resize(60);
            }
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

double CheckedFramesPerSecond(const std::vector<std::u16string>& frames, int& failed) {
    double best = 0;
    for (int round = 0; round < 15; ++round) {
        THealthMonitor monitor;
        failed = 0;
        const double start = ThreadCpuSeconds();
        for (size_t i = 0; i < frames.size(); ++i) {
            const auto n = static_cast<int64_t>(i);
            const TArrivalTime arrival{(StartSeconds + n + 1) * NanosPerSecond + 3'000'000,
                                       (100 + n) * NanosPerSecond + (n % 5) * 1'000'000};
            THealthVerdict verdict = monitor.Check(frames[i], arrival);
            failed += verdict.IsGood() ? 0 : 1;
            KeepAlive(verdict);
        }
        best = std::max(best, static_cast<double>(frames.size()) / (ThreadCpuSeconds() - start));
    }
    return best;
}

double RecordsPerSecond(const std::vector<std::u16string>& frames) {
    THealthMonitor monitor;
    std::vector<THealthVerdict> verdicts;
    for (size_t i = 0; i < frames.size(); ++i) {
        const auto n = static_cast<int64_t>(i);
        verdicts.push_back(monitor.Check(
            frames[i], {(StartSeconds + n + 1) * NanosPerSecond, (100 + n) * NanosPerSecond}));
    }
    double best = 0;
    for (int round = 0; round < 5; ++round) {
        const double start = ThreadCpuSeconds();
        for (const THealthVerdict& verdict : verdicts) {
            std::u16string line = FormatHealthRecord(verdict);
            KeepAlive(line);
        }
        best = std::max(best, static_cast<double>(verdicts.size()) / (ThreadCpuSeconds() - start));
    }
    return best;
}

} // namespace

int main() {
    const std::vector<std::u16string> clean = HourOfFrames(false);
    const std::vector<std::u16string> faulty = HourOfFrames(true);

    int failed = 0;
    const double cleanRate = CheckedFramesPerSecond(clean, failed);
    std::printf("THealthMonitor::Check, good frames: %.0f frames/s (goal >= 2000000); "
                "%d of %zu flagged\n",
                cleanRate, failed, clean.size());
    if (failed != 0) {
        std::fprintf(stderr, "the clean hour should pass every check\n");
        return 1;
    }
    const double faultyRate = CheckedFramesPerSecond(faulty, failed);
    std::printf("THealthMonitor::Check, faults mixed in: %.0f frames/s; %d of %zu flagged\n",
                faultyRate, failed, faulty.size());
    std::printf("FormatHealthRecord: %.0f records/s\n", RecordsPerSecond(clean));
    return cleanRate >= 2'000'000 ? 0 : 2;
}
