// Runs the real irigcheck on long raw logs made from the simulator's stream
// (1,000,000 frames, about 142 MB; with --gigabyte also one of about 1 GB) and
// `wc -l` on the same files in the same run. Prints irigcheck's frames per
// second, how its time compares with wc -l's, and its peak resident memory
// (goals: at least 1 million frames/s; at most 50 MB for the 1 GB log).
// Each program runs three times; the fastest run counts, as the machine is
// shared. Usage: irigcheck_bench [--gigabyte]

#include "tools/irigsim/device_stream.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int64_t StartSeconds = 1'735'689'600 - 1800; // half an hour before 2025
constexpr int Runs = 3;

// The raw log the live program writes of the simulator's stream: every
// packet a line, ended by CR LF.
uint64_t WriteRawLog(const std::filesystem::path& path, int64_t frames) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    TDeviceStream stream({}, {});
    std::string lines;
    uint64_t bytes = 0;
    for (int64_t i = 0; i < frames; ++i) {
        for (const std::string& packet : stream.Next(StartSeconds + i).Packets) {
            lines += packet;
            lines += "\r\n";
        }
        if (lines.size() > (1u << 20)) {
            out << lines;
            bytes += lines.size();
            lines.clear();
        }
    }
    out << lines;
    bytes += lines.size();
    if (!out.flush()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    return bytes;
}

struct TRun {
    int exitCode = -1;
    double seconds = 0;    // wall clock
    double cpuSeconds = 0; // user and system: what a busy machine's waits leave out
    long maxRssKb = 0;
};

// The program's standard output goes to `output`; its peak resident memory
// comes from wait4.
TRun RunProgram(const std::vector<std::string>& args, const std::filesystem::path& output) {
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    // Nothing of this program's own output may be left for the child to write.
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) {
            _exit(127);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    TRun run;
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) {
        return run;
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.maxRssKb = usage.ru_maxrss;
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return run;
}

TRun Fastest(const std::vector<std::string>& args, const std::filesystem::path& output) {
    TRun best;
    for (int i = 0; i < Runs; ++i) {
        const TRun run = RunProgram(args, output);
        if (run.exitCode != 0) {
            std::fprintf(stderr, "%s failed (exit %d)\n", args.front().c_str(), run.exitCode);
            std::exit(1);
        }
        if (i == 0 || run.seconds < best.seconds) {
            best = run;
        }
    }
    return best;
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Measure(const std::filesystem::path& folder, int64_t frames) {
    const std::filesystem::path log = folder / ("raw-" + std::to_string(frames) + ".txt");
    const uint64_t bytes = WriteRawLog(log, frames);
    const std::filesystem::path output = folder / "output.txt";

    // wc -l first and last: the file is in the page cache for both programs.
    const TRun wc = Fastest({"wc", "-l", log.string()}, output);
    const TRun check = Fastest({IRIGCHECK_PATH, log.string()}, output);
    const std::string summary = ReadText(output);
    const std::string expected =
        "Frames: " + std::to_string(frames) + ", " + std::to_string(frames) + " good\n";
    if (summary.find(expected) == std::string::npos) {
        std::fprintf(stderr, "irigcheck did not see every frame:\n%s", summary.c_str());
        std::exit(1);
    }
    std::printf("%lld frames, %.0f MB of raw log:\n", static_cast<long long>(frames),
                static_cast<double>(bytes) / 1e6);
    std::printf("  irigcheck  %6.2f s (CPU %.2f s)  %.0f frames/s  %.1f MB of raw log/s  "
                "peak RSS %.1f MB\n",
                check.seconds, check.cpuSeconds, static_cast<double>(frames) / check.seconds,
                static_cast<double>(bytes) / 1e6 / check.seconds,
                static_cast<double>(check.maxRssKb) / 1024.0);
    std::printf("  wc -l      %6.2f s (CPU %.2f s)  %.1f MB of raw log/s  peak RSS %.1f MB\n",
                wc.seconds, wc.cpuSeconds, static_cast<double>(bytes) / 1e6 / wc.seconds,
                static_cast<double>(wc.maxRssKb) / 1024.0);
    std::printf("  irigcheck takes %.1fx the time of wc -l\n", check.seconds / wc.seconds);
    std::filesystem::remove(log);
}

} // namespace

int main(int argc, char** argv) {
    const bool gigabyte = argc == 2 && std::string(argv[1]) == "--gigabyte";
    if (argc > 2 || (argc == 2 && !gigabyte)) {
        std::fprintf(stderr, "Usage: irigcheck_bench [--gigabyte]\n");
        return 2;
    }
    std::string pattern = std::filesystem::temp_directory_path() / "irigcheck-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path folder = pattern;

    Measure(folder, 1'000'000);
    if (gigabyte) {
        // 142 bytes a frame: about 1 GB.
        Measure(folder, 7'050'000);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
