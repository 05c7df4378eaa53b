// Prints how many frames DecodeFrame decodes per second, and what one
// AppendLogLine costs next to the bare system calls it cannot do without
// (stat, open for appending, write, close) on the same folder; also a line's
// cost when the path is made once, and when lines go in batches.

#include "common/text.h"
#include "decode/decoded_frame.h"
#include "logs/append_log_line.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Keeps the compiler from dropping or hoisting work whose result is unused.
template <typename T> void KeepAlive(T& value) {
    asm volatile("" : : "r"(&value) : "memory");
}

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// CPU time of this thread: time spent waiting for a core on a busy machine
// does not count against the decoder.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double DecodeFramesPerSecond() {
    std::u16string frame = u"01100101M001001100M010001000M000100100M000000000M"
                           u"000101000M000111010M000001000M000011110M000110100M";
    constexpr int kBatch = 100000;
    double best = 0;
    for (int round = 0; round < 15; ++round) {
        const double start = ThreadCpuSeconds();
        for (int i = 0; i < kBatch; ++i) {
            KeepAlive(frame);
            TDecodedFrame decoded = DecodeFrame(frame);
            KeepAlive(decoded);
        }
        best = std::max(best, kBatch / (ThreadCpuSeconds() - start));
    }
    return best;
}

// Microseconds taken by one call of body.
template <typename Body> double MicrosOf(Body body) {
    const auto start = Clock::now();
    body();
    return SecondsSince(start) * 1e6;
}

double Median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

struct AppendCost {
    double bareMicros;
    double byNameMicros; // name converted on every call
    double byFileMicros; // name converted once
    double batchMicrosPerLine;
};

// Lines a batch holds: about a second of the device's output.
constexpr int kBatchLines = 13;

AppendCost MeasureAppend(const std::filesystem::path& folder) {
    const std::u16string header = u"Seconds,Minutes,Hours,Day,Year,LSP,LS,DSP,DST,TZS,TZOffset,"
                                  u"TZ30M,TFOM,Parity,CTQ,SBS";
    const std::u16string line = u"28,57,14,65,24,0,0,0,0,1,5,0,0,1,0,53820";
    const std::string barePath = (folder / "bare.csv").string();
    const std::u16string logName = FromUtf8((folder / "log.csv").string());
    const TLogFile logFile(FromUtf8((folder / "file.csv").string()));
    const TLogFile batchFile(FromUtf8((folder / "batch.csv").string()));
    const std::vector<std::u16string> batch(kBatchLines, line);
    const std::string bareBytes = ToLatin1(line) + "\r\n";

    const auto bare = [&] {
        struct stat st;
        ::stat(barePath.c_str(), &st);
        const int fd = ::open(barePath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0 || ::write(fd, bareBytes.data(), bareBytes.size()) < 0) {
            std::perror("bare loop");
            std::exit(1);
        }
        ::close(fd);
    };
    const auto byName = [&] {
        AppendLogLine(logName, header, line);
    };
    const auto byFile = [&] {
        AppendLogLine(logFile, header, line);
    };
    const auto batched = [&] {
        AppendLogLines(batchFile, header, batch);
    };

    // They take turns call by call, so that a busy machine slows all alike;
    // the medians ignore the calls a context switch hit.
    constexpr int kCalls = 20000;
    std::vector<double> bareTimes, byNameTimes, byFileTimes, batchTimes;
    for (auto* times : {&bareTimes, &byNameTimes, &byFileTimes, &batchTimes}) {
        times->reserve(kCalls);
    }
    for (int i = 0; i < kCalls; ++i) {
        bareTimes.push_back(MicrosOf(bare));
        byNameTimes.push_back(MicrosOf(byName));
        byFileTimes.push_back(MicrosOf(byFile));
        if (i % kBatchLines == 0) {
            batchTimes.push_back(MicrosOf(batched));
        }
    }
    return {Median(bareTimes), Median(byNameTimes), Median(byFileTimes),
            Median(batchTimes) / kBatchLines};
}

} // namespace

int main() {
    std::string folder = (std::filesystem::temp_directory_path() / "irigmon-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        std::perror("mkdtemp");
        return 1;
    }

    const double framesPerSecond = DecodeFramesPerSecond();
    std::printf("DecodeFrame: %.0f frames/s (goal >= 5000000)\n", framesPerSecond);

    AppendCost cost{};
    try {
        cost = MeasureAppend(folder);
    } catch (const EInOutError& e) {
        std::fprintf(stderr, "AppendLogLine failed: %s\n", e.what());
        std::filesystem::remove_all(folder);
        return 1;
    }
    std::filesystem::remove_all(folder);
    std::printf("bare loop (stat+open+write+close): %.2f us/line\n", cost.bareMicros);
    std::printf("AppendLogLine: %.2f us/line\n", cost.byNameMicros);
    std::printf("AppendLogLine / bare loop: %.2fx (goal <= 1.3x)\n",
                cost.byNameMicros / cost.bareMicros);
    std::printf("AppendLogLine, path made once (TLogFile): %.2f us/line\n", cost.byFileMicros);
    std::printf("AppendLogLines, %d lines a call: %.2f us/line\n", kBatchLines,
                cost.batchMicrosPerLine);
    return 0;
}
