// The monitor's two programs against real yardsticks in one run. A recorded
// device stream goes through a real pseudo-terminal, as fast as the reader
// takes it, into `cat` (what a pseudo-terminal can carry), a short POSIX
// reader that does the same decoding and logging with its logs kept open (a
// write per line, then a write per read), a user's Python script that appends
// the raw lines, the window (offscreen) and the service. Every reader's output
// is checked to be complete and exact. Then each reader's start until its
// first record is on disk, and its cost on a quiet line and at one frame a
// second; last a table of the figures and the goals.
//   pty_bench [--frames N] [--runs N] [--cat-passes N] [--starts N] [--idle SECONDS]
//             [--paced FRAMES] [--irigmon PATH] [--irigmond PATH] [--python PATH] [--keep]

#include "bench/pty/child_program.h"
#include "bench/pty/expected_logs.h"
#include "bench/pty/machine_info.h"
#include "bench/pty/quiet_run.h"
#include "bench/pty/start_run.h"
#include "bench/pty/stream_readers.h"
#include "bench/pty/throughput_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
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
    int starts = 5;
    int idleSeconds = 10;
    int pacedFrames = 20;
    fs::path irigmon = IRIGMON_EXECUTABLE;
    fs::path irigmond = IRIGMOND_EXECUTABLE;
    // Debian's own interpreter, started directly: a version manager's shim
    // in PATH would add its own start to the script's.
    fs::path python = "/usr/bin/python3";
    bool keep = false;
};

// Without a problem the text goes to standard output and the bench ends well.
[[noreturn]] void Usage(const char* problem) {
    if (problem) {
        std::fprintf(stderr, "pty_bench: %s\n", problem);
    }
    std::fprintf(problem ? stderr : stdout,
                 "usage: pty_bench [--frames N] [--runs N] [--cat-passes N] [--starts N]\n"
                 "                 [--idle SECONDS] [--paced FRAMES] [--irigmon PATH]\n"
                 "                 [--irigmond PATH] [--python PATH] [--keep]\n"
                 "  --frames      frames in the recorded stream (200000)\n"
                 "  --runs        runs of every measurement, then median and spread (1)\n"
                 "  --cat-passes  passes through cat in each run, the fastest counts (5)\n"
                 "  --starts      starts of each reader in each run, the median counts (5)\n"
                 "  --idle        seconds of a quiet line (10); 0 skips the quiet and paced part\n"
                 "  --paced       frames sent one a second after the quiet stretch (20)\n"
                 "  --irigmon     the window to measure (the one built with the bench)\n"
                 "  --irigmond    the service to measure (the one built with the bench)\n"
                 "  --python      the interpreter of the Python reader (/usr/bin/python3)\n"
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
        } else if (arg == "--starts") {
            options.starts = number(1);
        } else if (arg == "--idle") {
            options.idleSeconds = number(0);
        } else if (arg == "--paced") {
            options.pacedFrames = number(1);
        } else if (arg == "--irigmon") {
            options.irigmon = fs::absolute(value);
        } else if (arg == "--irigmond") {
            options.irigmond = fs::absolute(value);
        } else if (arg == "--python") {
            options.python =
                value.find('/') == std::string::npos ? fs::path(value) : fs::absolute(value);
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

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string Format(const char* format, double value) {
    char text[40];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The median, and the lowest and highest in brackets where they differ.
std::string Spread(const std::vector<double>& values, const char* format) {
    if (values.empty()) {
        return "-";
    }
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    std::string text = Format(format, Median(values));
    if (Format(format, *low) != Format(format, *high)) {
        text += " (" + Format(format, *low) + ".." + Format(format, *high) + ")";
    }
    return text;
}

// "12.3 11.9 14.0"
std::string Milliseconds(const std::vector<double>& seconds) {
    std::string text;
    for (double s : seconds) {
        text += (text.empty() ? "" : " ") + Format("%.1f", s * 1e3);
    }
    return text;
}

// CPU by the process's CPU-time clock, and in brackets by /proc/PID/stat (whole
// clock ticks, too coarse for a quiet program on its own).
void PrintQuiet(const std::string& name, const QuietCost& cost, const QuietResult& result) {
    std::printf("  %-20s quiet: %.4f s CPU in %.1f s (/proc/PID/stat: %.2f s), %.2f wake-ups/s\n",
                name.c_str(), cost.idle.runSeconds, result.idleSeconds, cost.idle.cpuSeconds,
                static_cast<double>(cost.idle.contextSwitches) / result.idleSeconds);
    std::printf("  %-20s paced: %.3f ms CPU a frame (/proc/PID/stat: %.2f s for %d frames), "
                "%.1f wake-ups a frame; %s, exact\n",
                name.c_str(), cost.paced.runSeconds * 1e3 / result.frames, cost.paced.cpuSeconds,
                result.frames, static_cast<double>(cost.paced.contextSwitches) / result.frames,
                cost.counts.c_str());
}

// One reader's figures, one value a run in each (a run that failed adds none).
struct Figures {
    std::vector<double> rate;         // characters a second
    std::vector<double> toCat;        // the rate over cat's
    std::vector<double> fullCpu;      // seconds of CPU a frame at full speed
    std::vector<double> peakBytes;    // resident
    std::vector<double> start;        // seconds, the median of the run's starts
    std::vector<double> toPython;     // the start over the Python reader's
    std::vector<double> pacedCpu;     // seconds of CPU a frame at one a second
    std::vector<double> pacedToCat;   // over cat's
    std::vector<double> pacedWakeUps; // a frame
};

// The figures as a Markdown table, for the READMEs.
void PrintTable(const std::vector<std::string>& names, const std::vector<Figures>& figures) {
    std::printf("| program | characters/s | to cat | CPU a frame, full speed | "
                "CPU a frame, one a second | to cat | wake-ups a frame | start to first record "
                "| to Python | peak RSS |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
    const auto scaled = [](const std::vector<double>& values, double factor) {
        std::vector<double> out;
        for (double v : values) {
            out.push_back(v * factor);
        }
        return out;
    };
    for (size_t r = 0; r < names.size(); ++r) {
        const Figures& f = figures[r];
        std::printf(
            "| %s | %s | %s | %s µs | %s ms | %s | %s | %s ms | %s | %s MB |\n", names[r].c_str(),
            Spread(scaled(f.rate, 1e-6), "%.1f M").c_str(), Spread(f.toCat, "%.3fx").c_str(),
            Spread(scaled(f.fullCpu, 1e6), "%.2f").c_str(),
            Spread(scaled(f.pacedCpu, 1e3), "%.3f").c_str(), Spread(f.pacedToCat, "%.1fx").c_str(),
            Spread(f.pacedWakeUps, "%.1f").c_str(), Spread(scaled(f.start, 1e3), "%.1f").c_str(),
            Spread(f.toPython, "%.2fx").c_str(), Spread(scaled(f.peakBytes, 1e-6), "%.1f").c_str());
    }
}

struct Goal {
    const char* reader;
    const char* what;
    std::vector<double> Figures::*ratios;
    double limit;
    bool atLeast;
};

} // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    for (const fs::path& program : {options.irigmon, options.irigmond}) {
        if (!fs::exists(program)) {
            Usage(("no program at " + program.string()).c_str());
        }
    }
    std::string folderName = (fs::temp_directory_path() / "irigmon-pty-bench-XXXXXX").string();
    if (!mkdtemp(folderName.data())) {
        std::perror("pty_bench: mkdtemp");
        return 1;
    }
    const fs::path folder = folderName;
    const std::string loadAtStart = LoadAverage();

    std::printf("machine: %s\n", DescribeMachine().c_str());
    std::printf("irigmon: %s\nirigmond: %s\nPython: %s\n", options.irigmon.c_str(),
                options.irigmond.c_str(), options.python.c_str());
    const std::string stream = RecordStream(folder, options.frames);
    const ExpectedLogs expected = ExpectedLogsFor(stream);
    std::printf("stream: %d frames, %zu characters, %zu packets (irigsim --fast)\n", options.frames,
                stream.size(), expected.Packets);

    const ReaderPrograms programs{PTY_REFERENCE_READER, options.python, PTY_PYTHON_READER,
                                  options.irigmon, options.irigmond};
    const auto readers = MakeReaders(programs, stream, expected);
    // The paced part's frames, and what the readers must make of them.
    const std::vector<std::string_view> all = SplitIntoFrames(stream);
    const std::vector<std::string_view> paced(
        all.begin(), all.begin() + std::min<size_t>(all.size(), options.pacedFrames));
    std::string pacedStream;
    for (std::string_view frame : paced) {
        pacedStream += frame;
    }
    const ExpectedLogs pacedExpected = ExpectedLogsFor(pacedStream);
    const auto pacedReaders = MakeReaders(programs, pacedStream, pacedExpected);

    std::vector<std::string> names;
    std::map<std::string, size_t> index;
    for (const auto& reader : readers) {
        index[reader->Name()] = names.size();
        names.push_back(reader->Name());
    }
    const size_t cat = index.at(CatName);
    const size_t python = index.at(PythonName);
    std::vector<Figures> figures(readers.size());
    bool failed = false;

    for (int run = 1; run <= options.runs; ++run) {
        const fs::path runFolder = folder / ("run" + std::to_string(run));
        std::printf("run %d of %d, load average %s\n", run, options.runs, LoadAverage().c_str());
        std::vector<double> rates(readers.size());
        for (size_t r = 0; r < readers.size(); ++r) {
            const StreamReader& reader = *readers[r];
            const int passes = r == cat ? options.catPasses : 1;
            double slowest = 0;
            const ThroughputResult result =
                Fastest(reader, stream, runFolder / "stream" / std::to_string(r), passes, slowest);
            if (!result.failure.empty()) {
                std::printf("  %-20s FAILED: %s%s%s\n", names[r].c_str(), result.failure.c_str(),
                            result.counts.empty() ? "" : "; found ", result.counts.c_str());
                failed = true;
                continue;
            }
            rates[r] = result.charsPerSecond;
            Figures& f = figures[r];
            f.rate.push_back(rates[r]);
            f.fullCpu.push_back(result.cpuSeconds / options.frames);
            f.peakBytes.push_back(static_cast<double>(result.peakResidentBytes));
            std::printf("  %-20s %7.3f s %10.0f chars/s", names[r].c_str(), result.seconds,
                        result.charsPerSecond);
            if (rates[cat] > 0) {
                f.toCat.push_back(rates[r] / rates[cat]);
                std::printf("  %.4fx cat", rates[r] / rates[cat]);
            }
            std::printf("  %.2f µs CPU a frame, peak RSS %.1f MB  [%s, exact",
                        result.cpuSeconds / options.frames * 1e6,
                        static_cast<double>(result.peakResidentBytes) * 1e-6,
                        result.counts.c_str());
            if (passes > 1) {
                std::printf("; fastest of %d passes, slowest %.0f chars/s", passes, slowest);
            }
            std::printf("]\n");
            std::fflush(stdout);
        }

        std::printf("  start to first record on disk, median of %d starts:\n", options.starts);
        std::vector<double> starts(readers.size());
        for (size_t r = 0; r < readers.size(); ++r) {
            const StartResult result = MeasureStart(
                *readers[r], stream, runFolder / "start" / std::to_string(r), options.starts);
            if (!result.failure.empty()) {
                std::printf("  %-20s FAILED: %s\n", names[r].c_str(), result.failure.c_str());
                failed = true;
                continue;
            }
            starts[r] = Median(result.seconds);
            figures[r].start.push_back(starts[r]);
            std::printf("  %-20s %6.1f ms (each: %s ms)", names[r].c_str(), starts[r] * 1e3,
                        Milliseconds(result.seconds).c_str());
            if (r > python && starts[python] > 0) {
                figures[r].toPython.push_back(starts[r] / starts[python]);
                std::printf("  %.2fx the Python reader", starts[r] / starts[python]);
            }
            std::printf("\n");
            std::fflush(stdout);
        }

        if (options.idleSeconds > 0) {
            std::printf("  quiet line for %d s with the port open, then %zu frames one a second:\n",
                        options.idleSeconds, paced.size());
            std::fflush(stdout);
            const QuietResult quiet =
                MeasureQuietCost(pacedReaders, paced, runFolder / "quiet", options.idleSeconds);
            if (!quiet.failure.empty()) {
                std::printf("  FAILED: %s\n", quiet.failure.c_str());
                failed = true;
            }
            for (size_t r = 0; r < quiet.readers.size(); ++r) {
                const QuietCost& cost = quiet.readers[r];
                if (!cost.failure.empty()) {
                    std::printf("  %-20s FAILED: %s; found %s\n", names[r].c_str(),
                                cost.failure.c_str(), cost.counts.c_str());
                    failed = true;
                    continue;
                }
                PrintQuiet(names[r], cost, quiet);
                Figures& f = figures[r];
                f.pacedCpu.push_back(cost.paced.runSeconds / quiet.frames);
                f.pacedWakeUps.push_back(static_cast<double>(cost.paced.contextSwitches) /
                                         quiet.frames);
                const double catCpu = quiet.readers[cat].paced.runSeconds;
                if (quiet.readers[cat].failure.empty() && catCpu > 0) {
                    f.pacedToCat.push_back(cost.paced.runSeconds / catCpu);
                }
            }
        }
    }

    std::printf("\n%s, in brackets the lowest and highest of the runs; load average (1, 5, 15 "
                "minutes) %s at the start, %s at the end:\n\n",
                options.runs > 1 ? ("median of " + std::to_string(options.runs) + " runs").c_str()
                                 : "one run",
                loadAtStart.c_str(), LoadAverage().c_str());
    PrintTable(names, figures);

    const Goal goals[] = {
        {MonitorName, "characters/s to cat's", &Figures::toCat, 0.25, true},
        {ServiceName, "characters/s to cat's", &Figures::toCat, 0.4, true},
        {MonitorName, "CPU a frame at one a second to cat's", &Figures::pacedToCat, 2, false},
        {ServiceName, "CPU a frame at one a second to cat's", &Figures::pacedToCat, 2, false},
        {MonitorName, "start to first record to the Python reader's", &Figures::toPython, 1.3,
         false},
        {ServiceName, "start to first record to the Python reader's", &Figures::toPython, 1.3,
         false},
    };
    std::printf("\ngoals (the median of the runs):\n");
    for (const Goal& goal : goals) {
        const std::vector<double>& ratios = figures[index.at(goal.reader)].*goal.ratios;
        if (ratios.empty()) {
            std::printf("  %-8s %s %s %.2fx: not measured\n", goal.reader, goal.what,
                        goal.atLeast ? ">=" : "<=", goal.limit);
            continue;
        }
        const double ratio = Median(ratios);
        const bool met = goal.atLeast ? ratio >= goal.limit : ratio <= goal.limit;
        std::printf("  %-8s %s %s %.2fx: %.3fx, %s\n", goal.reader, goal.what,
                    goal.atLeast ? ">=" : "<=", goal.limit, ratio, met ? "met" : "missed");
    }

    if (options.keep || failed) {
        std::printf("outputs kept in %s\n", folder.c_str());
    } else {
        fs::remove_all(folder);
    }
    return failed ? 1 : 0;
}
