// The window program as a service manager, a logout or an operator ends it:
// the real irigmon, run as a child process beside its own settings file, with
// the simulator sending at full speed. A polite signal must close it the way
// File > Exit does; a SIGKILL at any moment must leave logs that hold only
// whole lines, each log's part of a run one unbroken stretch of the stream.

#include "running_monitor.h"
#include "support/process_reads.h"
#include "support/pty_pair.h"
#include "tools/irigsim/utc_time.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string CsvHeader = "Year,Day,Time,LSP,LS,DSP,DST,TZS,TZOffset,TZ30M,TFOM,Parity,CTQ,SBS";
const std::string HealthHeader =
    "PC Time (UTC),Frame Time (UTC),PC-IRIG (ms),TFOM,CTQ,Failed Checks,Missing Frames,"
    "Arrival,PC-IRIG Frames,Offset Sign Seen,Uptime (ms)";

// More frames than any run here can take: the simulator never runs dry.
constexpr int kEndlessFrames = 10'000'000;

long long Milliseconds(Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// The program as a child process. Unlike the shared child helper it keeps the
// whole wait status: whether the program exited or a signal ended it is what
// these tests are about. Its output goes to the test's own.
class MonitorProcess {
public:
    explicit MonitorProcess(const fs::path& program) {
        std::string path = program.string();
        char* argv[] = {path.data(), nullptr};
        // The test's main has put QT_QPA_PLATFORM=offscreen into the environment.
        if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) != 0) {
            pid_ = 0;
            throw std::runtime_error("cannot start " + path);
        }
    }
    ~MonitorProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    MonitorProcess(const MonitorProcess&) = delete;
    MonitorProcess& operator=(const MonitorProcess&) = delete;

    void Signal(int signo) const {
        if (pid_ > 0) {
            kill(pid_, signo);
        }
    }
    bool Running() { return !Reaped(); }
    pid_t Pid() const { return pid_; }
    // The wait status, once the program has ended within the limit.
    std::optional<int> WaitForEnd(std::chrono::milliseconds limit) {
        WaitFor([&] { return Reaped(); }, limit);
        return status_;
    }

private:
    bool Reaped() {
        if (pid_ > 0) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = status;
                pid_ = 0;
            }
        }
        return status_.has_value();
    }

    pid_t pid_ = 0;
    std::optional<int> status_;
};

std::string Describe(std::optional<int> status) {
    if (!status) {
        return "still running";
    }
    if (WIFEXITED(*status)) {
        return "exit status " + std::to_string(WEXITSTATUS(*status));
    }
    if (WIFSIGNALED(*status)) {
        return "ended by signal " + std::to_string(WTERMSIG(*status));
    }
    return "wait status " + std::to_string(*status);
}

bool ExitedWith(std::optional<int> status, int code) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

enum class ELog { Raw, Csv, Health };

std::optional<ELog> LogKind(const fs::path& file) {
    const std::string name = file.filename().string();
    if (name.ends_with(".health.csv")) {
        return ELog::Health;
    }
    if (name.ends_with(".csv")) {
        return ELog::Csv;
    }
    if (name.ends_with(".txt")) {
        return ELog::Raw;
    }
    return std::nullopt;
}

// Whether a column has a shape: d stands for a digit, b for 0 or 1, n for one
// digit or more, * for anything; every other character for itself.
bool ColumnHasShape(std::string_view column, std::string_view shape) {
    const auto digit = [](char c) {
        return c >= '0' && c <= '9';
    };
    if (shape == "*") {
        return true;
    }
    if (shape == "n") {
        return !column.empty() && std::ranges::all_of(column, digit);
    }
    if (column.size() != shape.size()) {
        return false;
    }
    for (size_t i = 0; i < shape.size(); ++i) {
        const char c = column[i];
        if (shape[i] == 'd' ? !digit(c) : shape[i] == 'b' ? c != '0' && c != '1' : c != shape[i]) {
            return false;
        }
    }
    return true;
}

// Whether a line has exactly these comma-separated columns.
bool LineHasShape(std::string_view line, std::span<const std::string_view> columns) {
    for (size_t i = 0; i < columns.size(); ++i) {
        const size_t comma = line.find(',');
        const bool last = i + 1 == columns.size();
        if ((comma == std::string_view::npos) != last ||
            !ColumnHasShape(line.substr(0, comma), columns[i])) {
            return false;
        }
        line.remove_prefix(last ? line.size() : comma + 1);
    }
    return true;
}

// The UTC second a CSV record's Year, Day and Time columns name.
int64_t RecordUtc(const std::string& record) {
    const int day = std::stoi(record.substr(3, 3));
    const int hour = std::stoi(record.substr(7, 2));
    const int minute = std::stoi(record.substr(10, 2));
    const int second = std::stoi(record.substr(13, 2));
    const std::string newYear = "20" + record.substr(0, 2) + "-01-01T00:00:00Z";
    return *ParseUtcTimestamp(newYear) + (day - 1) * 86400LL + hour * 3600 + minute * 60 + second;
}

// The packets the simulator sends from FirstFrameUtc on, made as far as asked.
class SentPackets {
public:
    const std::vector<std::string>& ForFrames(int64_t frames) {
        while (frames_ < frames) {
            const TSentFrame frame = stream_.Next(FirstFrameUtc + frames_++);
            packets_.insert(packets_.end(), frame.Packets.begin(), frame.Packets.end());
        }
        return packets_;
    }

private:
    TDeviceStream stream_{TControlFields{}, TLineFaults{}};
    std::vector<std::string> packets_;
    int64_t frames_ = 0;
};

// Reads a logs folder after each run and checks what every log gained since
// the previous look: whole lines, a header exactly when the run made the
// file, and lines that are one unbroken stretch of what the simulator sent.
// A SIGKILL can cut the write in progress, so a log may end in part of a line
// after a run; the next append to that log must have cut it off again, and
// the lines behind it must be whole.
class LogFolderCheck {
public:
    explicit LogFolderCheck(fs::path folder) : folder_(std::move(folder)) {}

    struct TAdded {
        size_t records = 0;
        size_t rawLines = 0;
        size_t healthLines = 0;
        size_t cutByKill = 0; // logs left ending in part of a line
        size_t repaired = 0;  // such parts the next run cut off before appending
    };

    TAdded CheckAdded() {
        TAdded added;
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            files.push_back(entry.path());
        }
        // The CSV logs first: they tell how far into the stream the raw lines reach.
        std::ranges::sort(files, [](const fs::path& a, const fs::path& b) {
            return std::pair(LogKind(a) != ELog::Csv, a) < std::pair(LogKind(b) != ELog::Csv, b);
        });
        for (const auto& [file, seen] : seen_) {
            EXPECT_TRUE(fs::exists(file)) << file << " vanished";
        }
        for (const fs::path& file : files) {
            SCOPED_TRACE(file.filename().string());
            const std::optional<ELog> kind = LogKind(file);
            if (!kind) {
                ADD_FAILURE() << "not a log: " << file;
                continue;
            }
            const std::string content = ReadFile(file);
            const auto before = seen_.find(file);
            const bool existed = before != seen_.end();
            const TSeen earlier = existed ? before->second : TSeen{};
            const size_t lastEnd = content.rfind("\r\n");
            const size_t wholeEnd = lastEnd == std::string::npos ? 0 : lastEnd + 2;
            seen_[file] = {content.substr(0, wholeEnd), content.substr(wholeEnd)};
            if (!content.starts_with(earlier.whole)) {
                ADD_FAILURE() << "lines written before were changed";
                continue;
            }
            if (wholeEnd < content.size()) {
                ++added.cutByKill;
            }
            if (content.size() == earlier.whole.size() + earlier.tail.size() &&
                content.ends_with(earlier.tail)) {
                continue; // not written to since the last look
            }
            if (!earlier.tail.empty()) {
                ++added.repaired;
            }
            std::vector<std::string> lines =
                LinesOf(content.substr(earlier.whole.size(), wholeEnd - earlier.whole.size()));
            if (*kind != ELog::Raw) {
                // The writer puts the header into a file it creates, and into
                // one that held only part of a line (its first write was cut).
                const std::string& header = *kind == ELog::Csv ? CsvHeader : HealthHeader;
                const bool headerOwed =
                    earlier.whole.empty() && (!existed || !earlier.tail.empty());
                if (headerOwed && !lines.empty()) {
                    EXPECT_EQ(lines.front(), header) << "a new log must begin with its header";
                    lines.erase(lines.begin());
                } else if (!lines.empty()) {
                    EXPECT_NE(lines.front(), header) << "a header in a log that existed";
                }
            }
            switch (*kind) {
            case ELog::Csv:
                CheckRecords(lines);
                added.records += lines.size();
                break;
            case ELog::Raw:
                CheckRawLines(lines);
                added.rawLines += lines.size();
                break;
            case ELog::Health:
                CheckHealthLines(lines);
                added.healthLines += lines.size();
                break;
            }
        }
        return added;
    }

private:
    // What a look found in a log: its whole lines, and part of a line after them.
    struct TSeen {
        std::string whole;
        std::string tail;
    };

    // The lines of a part that ends with CR LF.
    static std::vector<std::string> LinesOf(const std::string& part) {
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end = part.find("\r\n"); end != std::string::npos;
             end = part.find("\r\n", start)) {
            lines.push_back(part.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }

    // Every record has the fourteen columns, and they are consecutive frames.
    void CheckRecords(const std::vector<std::string>& records) {
        // Year, Day, Time, LSP, LS, DSP, DST, TZS, TZOffset, TZ30M, TFOM, Parity, CTQ, SBS.
        static constexpr std::string_view columns[] = {"dd", "ddd", "dd:dd:dd", "b", "b", "b", "b",
                                                       "b",  "n",   "b",        "n", "b", "n", "n"};
        for (const std::string& record : records) {
            if (!LineHasShape(record, columns)) {
                ADD_FAILURE() << "not a whole record: \"" << record << "\"";
                return;
            }
        }
        if (records.empty()) {
            return;
        }
        const int64_t first = RecordUtc(records.front());
        for (size_t i = 0; i < records.size(); ++i) {
            if (records[i] != ExpectedCsvRecord(first + static_cast<int64_t>(i))) {
                ADD_FAILURE() << "record " << i << " of " << records.size() << " is \""
                              << records[i] << "\", the frame after \""
                              << (i > 0 ? records[i - 1] : "") << "\" is \""
                              << ExpectedCsvRecord(first + static_cast<int64_t>(i)) << "\"";
                return;
            }
        }
        lastFrame_ =
            std::max(lastFrame_, first + static_cast<int64_t>(records.size()) - 1 - FirstFrameUtc);
    }

    // The raw lines are the packets sent, one after the other, none left out.
    void CheckRawLines(const std::vector<std::string>& lines) {
        if (lines.empty()) {
            return;
        }
        // They reach at most a frame past the last record, and hold no more
        // frames than lines.
        const int64_t frames =
            std::max<int64_t>(lastFrame_ + 3, static_cast<int64_t>(lines.size()) / 20 + 3);
        const std::vector<std::string>& packets = sent_.ForFrames(frames);
        size_t bestStart = 0;
        size_t bestLength = 0;
        for (size_t start = 0; start < packets.size() && bestLength < lines.size(); ++start) {
            size_t length = 0;
            while (length < lines.size() && start + length < packets.size() &&
                   packets[start + length] == lines[length]) {
                ++length;
            }
            if (length > bestLength) {
                bestStart = start;
                bestLength = length;
            }
        }
        if (bestLength < lines.size()) {
            const size_t next = bestStart + bestLength;
            ADD_FAILURE() << "raw line " << bestLength << " of " << lines.size() << " is \""
                          << lines[bestLength] << "\"; the packet sent next is \""
                          << (bestLength > 0 && next < packets.size() ? packets[next] : "?")
                          << "\"";
        }
    }

    static void CheckHealthLines(const std::vector<std::string>& lines) {
        // PC time, frame time, PC - IRIG, TFOM, CTQ, failed checks, missing
        // frames, arrival, PC - IRIG frames, offset sign seen, uptime.
        static constexpr std::string_view columns[] = {
            "dddd-dd-ddTdd:dd:dd.dddZ", "*", "*", "n", "n", "*", "n", "*", "n", "*", "n"};
        for (const std::string& line : lines) {
            if (!LineHasShape(line, columns)) {
                ADD_FAILURE() << "not a whole health record: \"" << line << "\"";
                return;
            }
        }
    }

    fs::path folder_;
    std::map<fs::path, TSeen> seen_;
    SentPackets sent_;
    int64_t lastFrame_ = 0;
};

// The monitor's folder: a copy of the program and its settings file, going
// online at start with all three logs on and its window position remembered.
class SignalledMonitor : public RunningMonitor {
protected:
    void SetUp() override {
        RunningMonitor::SetUp();
        fs::copy_file(IRIGMON_PATH, dir / "irigmon");
        WriteSettings({{ESetting::GoOnlineAtStartup, "1"},
                       {ESetting::UseUTC, "1"},
                       {ESetting::RememberWindowPosition, "1"},
                       {ESetting::LogRawData, "1"},
                       {ESetting::LogDecodedData, "1"},
                       {ESetting::LogHealthData, "1"}});
    }
    void TearDown() override {
        monitor.reset();
        RunningMonitor::TearDown();
        // A killed program leaves its port's lock file; this test's are named after its folder.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator("/run/lock", ec)) {
            if (entry.path().filename().string().find(dir.path().filename().string()) !=
                std::string::npos) {
                fs::remove(entry.path(), ec);
            }
        }
    }

    // A file the program makes while the folder is being emptied keeps the
    // folder, so this tries until it is gone.
    bool RemoveLogsFolder() const {
        return WaitFor(
            [&] {
                std::error_code ec;
                fs::remove_all(logs, ec);
                return !fs::exists(logs);
            },
            5s);
    }

    void StartSimulatorAtFullSpeed() { StartSimulator(kEndlessFrames, FirstFrameUtc, false); }
    // Waits until the program has read a few frames more; the lines of all
    // but the last have been handled: written or, with no folder, waiting.
    bool WaitForMoreFramesRead() const {
        const uint64_t frameBytes = SimulatorStream(FirstFrameUtc, 1).size();
        const uint64_t before = BytesReadBy(monitor->Pid());
        return WaitFor([&] { return BytesReadBy(monitor->Pid()) >= before + 4 * frameBytes; }, 30s);
    }
    void StartMonitor() { monitor = std::make_unique<MonitorProcess>(dir / "irigmon"); }

    uintmax_t BytesLogged() const {
        uintmax_t bytes = 0;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(logs, ec)) {
            bytes += entry.file_size(ec);
        }
        return bytes;
    }

    size_t RecordsLogged() const {
        size_t records = 0;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(logs, ec)) {
            if (LogKind(entry.path()) == ELog::Csv) {
                const std::string csv = ReadFile(entry.path());
                records += std::max<size_t>(1, std::ranges::count(csv, '\n')) - 1;
            }
        }
        return records;
    }

    // File > Exit stores the window's frame in the settings file.
    void ExpectGeometryStored() const {
        const TSettingsStore store(dir / "irigmon.ini");
        const auto wholeNumber = [](const std::u16string& text) {
            return !text.empty() && std::ranges::all_of(text, [](char16_t c) {
                return c == u'-' || (c >= u'0' && c <= u'9');
            });
        };
        for (const ESetting key : {ESetting::WindowTop, ESetting::WindowLeft, ESetting::WindowWidth,
                                   ESetting::WindowHeight}) {
            const TSettingEntry& entry = CatalogueEntry(key);
            const std::u16string value = store.ReadIniString(entry.Section, entry.WrittenAs, u"");
            EXPECT_TRUE(wholeNumber(value))
                << "[Window] " << std::string(entry.WrittenAs.begin(), entry.WrittenAs.end())
                << " is \"" << std::string(value.begin(), value.end()) << "\"";
        }
    }

    std::unique_ptr<MonitorProcess> monitor;
};

TEST_F(SignalledMonitor, TermWhileLinesWaitWritesThemAndClosesAsFileExit) {
    StartSimulatorAtFullSpeed();
    StartMonitor();
    ASSERT_TRUE(WaitFor([&] { return RecordsLogged() >= 20; }, 30s)) << "the monitor never logged";

    // The folder goes: every line from now on waits.
    ASSERT_TRUE(RemoveLogsFolder());
    ASSERT_TRUE(WaitForMoreFramesRead()) << "the program stopped reading";
    ASSERT_TRUE(monitor->Running());
    ASSERT_FALSE(fs::exists(logs)) << "the program made the logs folder itself";

    fs::create_directory(logs);
    const auto signalled = Clock::now();
    monitor->Signal(SIGTERM);
    const std::optional<int> status = monitor->WaitForEnd(10s);
    std::cout << "[ timing   ] SIGTERM to exit: " << Milliseconds(Clock::now() - signalled)
              << " ms\n";
    ASSERT_TRUE(ExitedWith(status, 0)) << Describe(status);

    ExpectGeometryStored();
    LogFolderCheck check(logs);
    const LogFolderCheck::TAdded added = check.CheckAdded();
    std::cout << "[ written  ] at the end: " << added.records << " records, " << added.rawLines
              << " raw lines, " << added.healthLines << " health lines\n";
    EXPECT_GT(added.records, 0u) << "the waiting records were not written";
    EXPECT_GT(added.rawLines, 0u) << "the waiting raw lines were not written";
    EXPECT_GT(added.healthLines, 0u) << "the waiting health lines were not written";
}

// The kernel may cut the write in progress at a page boundary, so a kill can
// leave part of a line; the next start cuts it off before appending.
TEST_F(SignalledMonitor, KilledAtRandomMomentsLeavesOnlyWholeLines) {
    // IRIGMON_KILL_SEED replays another sequence of moments.
    const char* seedText = std::getenv("IRIGMON_KILL_SEED");
    const unsigned seed =
        seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : 20241231u;
    std::cout << "[ seed     ] " << seed << "\n";
    RecordProperty("seed", static_cast<int>(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> lifeMs(50, 700);

    // The runs share the folder: a restarted monitor appends to the logs of
    // the minute it starts in, behind whatever the killed one left.
    LogFolderCheck check(logs);
    LogFolderCheck::TAdded total;
    constexpr int runs = 20;
    for (int run = 0; run < runs && !HasFailure(); ++run) {
        const int life = lifeMs(random);
        SCOPED_TRACE("run " + std::to_string(run) + ", killed " + std::to_string(life) +
                     " ms after its first line (seed " + std::to_string(seed) + ")");
        StartSimulatorAtFullSpeed();
        const uintmax_t before = BytesLogged();
        StartMonitor();
        // Counted from the first line: how long a start takes depends on the machine's load.
        ASSERT_TRUE(WaitFor([&] { return BytesLogged() > before; }, 30s))
            << "the monitor never logged";
        std::this_thread::sleep_for(std::chrono::milliseconds(life));
        monitor->Signal(SIGKILL);
        const std::optional<int> status = monitor->WaitForEnd(10s);
        ASSERT_TRUE(status && WIFSIGNALED(*status)) << Describe(status);
        StopSimulator();

        const LogFolderCheck::TAdded added = check.CheckAdded();
        total.records += added.records;
        total.rawLines += added.rawLines;
        total.healthLines += added.healthLines;
        total.cutByKill += added.cutByKill;
        total.repaired += added.repaired;
    }
    std::cout << "[ written  ] in " << runs << " runs: " << total.records << " records, "
              << total.rawLines << " raw lines, " << total.healthLines << " health lines\n"
              << "[ cut      ] " << total.cutByKill
              << " logs ended in part of a line after a kill, " << total.repaired
              << " cut back by the next run\n";
    EXPECT_GT(total.records, 0u) << "no run lived long enough to log";
}

// Whether the process holds the file open (a port it opened, say).
bool HoldsOpen(pid_t pid, const fs::path& file) {
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        if (fs::read_symlink(fd.path(), ec) == file) {
            return true;
        }
    }
    return false;
}

// The state letter of /proc/PID/stat: 'T' once a SIGSTOP has taken.
char ProcessState(pid_t pid) {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

// Frames that came before SIGTERM but were not read yet: the stopped program
// cannot read, so the frames and the signal wait together. The close reads
// the frames first and logs them all.
TEST_F(SignalledMonitor, TermWithFramesWaitingInThePortLogsThemAll) {
    PtyPair pty;
    fs::create_symlink(pty.SlavePath(), link);
    StartMonitor();
    ASSERT_TRUE(WaitFor([&] { return HoldsOpen(monitor->Pid(), pty.SlavePath()); }, 30s));
    pty.Write(SimulatorStream(FirstFrameUtc, 3));
    ASSERT_TRUE(WaitFor([&] { return RecordsLogged() == 3; }, 30s)) << "the monitor never logged";

    monitor->Signal(SIGSTOP);
    ASSERT_TRUE(WaitFor([&] { return ProcessState(monitor->Pid()) == 'T'; }, 10s));
    pty.Write(SimulatorStream(FirstFrameUtc + 3, 10));
    monitor->Signal(SIGTERM);
    monitor->Signal(SIGCONT);
    const std::optional<int> status = monitor->WaitForEnd(30s);
    ASSERT_TRUE(ExitedWith(status, 0)) << Describe(status);
    EXPECT_EQ(RecordsLogged(), 13u);
}

// A close that cannot finish: the waiting lines cannot be written, and the
// window says so in a box that waits for OK. A second signal ends the program
// there and then.
TEST_F(SignalledMonitor, SecondTermEndsAProgramStuckClosing) {
    StartSimulatorAtFullSpeed();
    StartMonitor();
    ASSERT_TRUE(WaitFor([&] { return RecordsLogged() >= 20; }, 30s)) << "the monitor never logged";
    ASSERT_TRUE(RemoveLogsFolder());
    ASSERT_TRUE(WaitForMoreFramesRead()) << "the program stopped reading";

    monitor->Signal(SIGTERM);
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(monitor->Running())
        << "closed without reporting the unwritten lines: " << Describe(monitor->WaitForEnd(0ms));

    const auto signalled = Clock::now();
    monitor->Signal(SIGTERM);
    // A program stuck for good never ends; a busy machine only slows the end.
    const std::optional<int> status = monitor->WaitForEnd(10s);
    std::cout << "[ timing   ] second SIGTERM to the end: "
              << Milliseconds(Clock::now() - signalled) << " ms, " << Describe(status) << "\n";
    EXPECT_TRUE(ExitedWith(status, 128 + SIGTERM)) << Describe(status);
}

// Two signals in quick succession end the program at once, however they fall.
// Any of its threads may take a signal, so it may see the two in either order:
// the first closes the window and the second exits with 128 + its number. The
// kernel may merge two of one kind into one, which closes the program as File
// > Exit does (status 0). A second that comes after the program gave the
// signals back on its way out ends it the system's way.
struct SignalPair {
    int first;
    int second;
    const char* name;
    friend void PrintTo(const SignalPair& pair, std::ostream* out) { *out << pair.name; }
};

class SecondSignal : public SignalledMonitor, public ::testing::WithParamInterface<SignalPair> {};

TEST_P(SecondSignal, EndsTheProgramAtOnce) {
    const SignalPair pair = GetParam();
    StartSimulatorAtFullSpeed();
    StartMonitor();
    ASSERT_TRUE(WaitFor([&] { return RecordsLogged() >= 1; }, 30s)) << "the monitor never logged";

    const auto signalled = Clock::now();
    monitor->Signal(pair.first);
    monitor->Signal(pair.second);
    const std::optional<int> status = monitor->WaitForEnd(10s);
    std::cout << "[ timing   ] two signals to the end: " << Milliseconds(Clock::now() - signalled)
              << " ms, " << Describe(status) << "\n";
    ASSERT_TRUE(status) << "still running 10 s after two signals";
    const auto endedBy = [&](int signo) {
        return ExitedWith(status, 128 + signo) ||
               (WIFSIGNALED(*status) && WTERMSIG(*status) == signo);
    };
    EXPECT_TRUE(ExitedWith(status, 0) || endedBy(pair.first) || endedBy(pair.second))
        << Describe(status);
}

INSTANTIATE_TEST_SUITE_P(SignalPairs, SecondSignal,
                         ::testing::Values(SignalPair{SIGTERM, SIGTERM, "TermTerm"},
                                           SignalPair{SIGINT, SIGINT, "IntInt"},
                                           SignalPair{SIGHUP, SIGTERM, "HupTerm"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
