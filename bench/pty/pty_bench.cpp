// The whole monitor against real yardsticks in one run. A recorded device
// stream goes through a real pseudo-terminal, as fast as the reader takes it,
// into `cat` (what a pseudo-terminal can carry), a short POSIX reader that does
// the same decoding and logging with its logs kept open (a write per line,
// then a write per read), and the real program running offscreen. Every
// reader's output is checked to be complete and exact. Then the monitor's cost
// on a quiet line and at one frame a second, beside cat.
//   pty_bench [--frames N] [--runs N] [--cat-passes N] [--idle SECONDS]
//             [--paced FRAMES] [--irigmon PATH] [--keep]

#include "bench/pty/child_program.h"
#include "bench/pty/expected_logs.h"
#include "bench/pty/machine_info.h"
#include "bench/pty/quiet_run.h"
#include "bench/pty/stream_readers.h"
#include "bench/pty/throughput_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Options {
    int frames = 200000;
    int runs = 1;
    // A pass of cat lasts well under a second: its fastest of several is the limit.
    int catPasses = 5;
    int idleSeconds = 10;
    int pacedFrames = 20;
    fs::path irigmon = IRIGMON_EXECUTABLE;
    bool keep = false;
};

// Without a problem the text goes to standard output and the bench ends well.
[[noreturn]] void Usage(const char* problem) {
    if (problem) {
        std::fprintf(stderr, "pty_bench: %s\n", problem);
    }
    std::fprintf(problem ? stderr : stdout,
                 "usage: pty_bench [--frames N] [--runs N] [--cat-passes N] [--idle SECONDS]\n"
                 "                 [--paced FRAMES] [--irigmon PATH] [--keep]\n"
                 "  --frames      frames in the recorded stream (200000)\n"
                 "  --runs        passes of the stream through the four readers (1)\n"
                 "  --cat-passes  passes through cat in each run, the fastest counts (5)\n"
                 "  --idle        seconds of a quiet line (10); 0 skips the quiet and paced part\n"
                 "  --paced       frames sent one a second after the quiet stretch (20)\n"
                 "  --irigmon     the monitor to measure (the one built with the bench)\n"
                 "  --keep        keep the temporary folder with every reader's output\n");
    std::exit(problem ? 2 : 0);
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            Usage(nullptr);
        }
        if (arg == "--keep") {
            options.keep = true;
            continue;
        }
        if (i + 1 >= argc) {
            Usage(("unknown option or missing value: " + arg).c_str());
        }
        const std::string value = argv[++i];
        const auto number = [&](int low) {
            const int n = std::atoi(value.c_str());
            if (n < low) {
                Usage(("bad value for " + arg).c_str());
            }
            return n;
        };
        if (arg == "--frames") {
            options.frames = number(1);
        } else if (arg == "--runs") {
            options.runs = number(1);
        } else if (arg == "--cat-passes") {
            options.catPasses = number(1);
        } else if (arg == "--idle") {
            options.idleSeconds = number(0);
        } else if (arg == "--paced") {
            options.pacedFrames = number(1);
        } else if (arg == "--irigmon") {
            options.irigmon = fs::absolute(value);
        } else {
            Usage(("unknown option " + arg).c_str());
        }
    }
    return options;
}

std::string RecordStream(const fs::path& folder, int frames) {
    ChildLaunch launch;
    launch.args = {
        IRIGSIM_EXECUTABLE,    "--stdout", "--fast", "--frames", std::to_string(frames), "--start",
        "2026-01-01T00:00:00Z"};
    launch.stdoutPath = (folder / "stream.bin").string();
    launch.stderrPath = (folder / "irigsim.err").string();
    ChildProgram simulator(launch);
    if (simulator.Wait() != 0) {
        std::fprintf(stderr, "pty_bench: irigsim failed (see %s)\n", launch.stderrPath.c_str());
        std::exit(1);
    }
    std::ifstream in(launch.stdoutPath, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The stream through the reader `passes` times, each on a fresh line; the
// fastest pass, or the first that failed. `slowest` gets the slowest rate.
ThroughputResult Fastest(const StreamReader& reader, std::string_view stream,
                         const fs::path& folder, int passes, double& slowest) {
    ThroughputResult best;
    for (int pass = 0; pass < passes; ++pass) {
        ThroughputResult result =
            MeasureThroughput(reader, stream, folder / std::to_string(pass), RunLimits{});
        if (!result.failure.empty()) {
            return result;
        }
        slowest = pass == 0 ? result.charsPerSecond : std::min(slowest, result.charsPerSecond);
        if (result.charsPerSecond > best.charsPerSecond) {
            best = std::move(result);
        }
    }
    return best;
}

std::string Spread(std::vector<double> values, const char* format) {
    std::sort(values.begin(), values.end());
    char text[160];
    const auto one = [&](double v) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, format, v);
        return std::string(buffer);
    };
    std::snprintf(text, sizeof text, "%s (%s..%s)", one(values[values.size() / 2]).c_str(),
                  one(values.front()).c_str(), one(values.back()).c_str());
    return text;
}

// CPU by the process's CPU-time clock, and in brackets by /proc/PID/stat (whole
// clock ticks, too coarse for a quiet program on its own).
void PrintQuiet(const char* name, const QuietCost& cost, const QuietResult& result) {
    std::printf("  %-8s quiet: %.4f s CPU in %.1f s (/proc/PID/stat: %.2f s), %.2f wake-ups/s\n",
                name, cost.idle.runSeconds, result.idleSeconds, cost.idle.cpuSeconds,
                static_cast<double>(cost.idle.contextSwitches) / result.idleSeconds);
    std::printf("  %-8s paced: %.3f ms CPU a frame (/proc/PID/stat: %.2f s for %d frames), "
                "%.1f wake-ups a frame\n",
                name, cost.paced.runSeconds * 1e3 / result.frames, cost.paced.cpuSeconds,
                result.frames, static_cast<double>(cost.paced.contextSwitches) / result.frames);
}

} // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    if (!fs::exists(options.irigmon)) {
        Usage(("no program at " + options.irigmon.string()).c_str());
    }
    std::string folderName = (fs::temp_directory_path() / "irigmon-pty-bench-XXXXXX").string();
    if (!mkdtemp(folderName.data())) {
        std::perror("pty_bench: mkdtemp");
        return 1;
    }
    const fs::path folder = folderName;

    std::printf("machine: %s\n", DescribeMachine().c_str());
    std::printf("irigmon: %s\n", options.irigmon.c_str());
    const std::string stream = RecordStream(folder, options.frames);
    const ExpectedLogs expected = ExpectedLogsFor(stream);
    std::printf("stream: %d frames, %zu characters, %zu packets (irigsim --fast)\n", options.frames,
                stream.size(), expected.Packets);

    // Each reader is also measured against every one before it.
    struct Entry {
        std::unique_ptr<StreamReader> reader;
        const char* yardstick; // how the ratios against it are labelled
        int passes;
        std::vector<double> rates;
        std::vector<std::vector<double>> ratios; // [earlier reader][run]
    };
    Entry entries[] = {
        {MakeCatReader(stream), "cat", options.catPasses, {}, {}},
        {MakeReferenceReader(PTY_REFERENCE_READER, ReferenceWrites::PerLine, expected),
         "per-line ref",
         1,
         {},
         {}},
        {MakeReferenceReader(PTY_REFERENCE_READER, ReferenceWrites::PerRead, expected),
         "per-read ref",
         1,
         {},
         {}},
        {MakeMonitorReader(options.irigmon, expected), "", 1, {}, {}},
    };
    constexpr size_t Readers = std::size(entries);
    for (size_t r = 0; r < Readers; ++r) {
        entries[r].ratios.resize(r);
    }
    bool failed = false;

    for (int run = 1; run <= options.runs; ++run) {
        std::printf("run %d of %d\n", run, options.runs);
        double rates[Readers] = {};
        for (size_t r = 0; r < Readers; ++r) {
            Entry& entry = entries[r];
            const fs::path runFolder = folder / ("run" + std::to_string(run)) / std::to_string(r);
            double slowest = 0;
            const ThroughputResult result =
                Fastest(*entry.reader, stream, runFolder, entry.passes, slowest);
            if (!result.failure.empty()) {
                std::printf("  %-20s FAILED: %s%s%s\n", entry.reader->Name().c_str(),
                            result.failure.c_str(), result.counts.empty() ? "" : "; found ",
                            result.counts.c_str());
                failed = true;
                continue;
            }
            rates[r] = result.charsPerSecond;
            entry.rates.push_back(rates[r]);
            std::printf("  %-20s %7.3f s %10.0f chars/s", entry.reader->Name().c_str(),
                        result.seconds, result.charsPerSecond);
            for (size_t y = 0; y < r; ++y) {
                if (rates[y] > 0) {
                    entry.ratios[y].push_back(rates[r] / rates[y]);
                    std::printf("  %.4fx %s", rates[r] / rates[y], entries[y].yardstick);
                }
            }
            std::printf("  [%s, exact", result.counts.c_str());
            if (entry.passes > 1) {
                std::printf("; fastest of %d passes, slowest %.0f chars/s", entry.passes, slowest);
            }
            std::printf("]\n");
            std::fflush(stdout);
        }
    }

    if (options.runs > 1) {
        std::printf("over %d runs: median (min..max)\n", options.runs);
        for (size_t r = 0; r < Readers; ++r) {
            const Entry& entry = entries[r];
            if (entry.rates.empty()) {
                continue;
            }
            std::printf("  %-20s %s chars/s\n", entry.reader->Name().c_str(),
                        Spread(entry.rates, "%.0f").c_str());
            for (size_t y = 0; y < r; ++y) {
                if (!entry.ratios[y].empty()) {
                    std::printf("  %-20s %sx %s\n", "", Spread(entry.ratios[y], "%.4f").c_str(),
                                entries[y].yardstick);
                }
            }
        }
    }

    if (options.idleSeconds > 0) {
        const std::vector<std::string_view> all = SplitIntoFrames(stream);
        const std::vector<std::string_view> paced(
            all.begin(), all.begin() + std::min<size_t>(all.size(), options.pacedFrames));
        std::printf("quiet line for %d s with the port open, then %zu frames one a second:\n",
                    options.idleSeconds, paced.size());
        std::fflush(stdout);
        const QuietResult quiet =
            MeasureQuietCost(options.irigmon, paced, folder / "quiet", options.idleSeconds);
        if (!quiet.failure.empty()) {
            std::printf("  FAILED: %s; found %s\n", quiet.failure.c_str(), quiet.counts.c_str());
            failed = true;
        } else {
            PrintQuiet("irigmon", quiet.monitor, quiet);
            PrintQuiet("cat", quiet.cat, quiet);
            std::printf("  irigmon logs: %s, exact\n", quiet.counts.c_str());
        }
    }

    if (options.keep || failed) {
        std::printf("outputs kept in %s\n", folder.c_str());
    } else {
        fs::remove_all(folder);
    }
    return failed ? 1 : 0;
}
