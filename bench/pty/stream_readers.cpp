#include "bench/pty/stream_readers.h"

#include "bench/pty/frame_records.h"
#include "bench/pty/log_folder.h"
#include "bench/pty/monitor_install.h"

namespace fs = std::filesystem;

namespace {

class CatReader : public StreamReader {
public:
    explicit CatReader(std::string_view stream) : stream_(stream) {}

    std::string Name() const override { return CatName; }

    ChildLaunch Prepare(const std::string& slavePath, const fs::path& folder) const override {
        ChildLaunch launch;
        launch.args = {"cat", slavePath};
        launch.stdoutPath = (folder / "out.bin").string();
        launch.stderrPath = (folder / "cat.err").string();
        return launch;
    }

    uint64_t Progress(const fs::path& folder) const override { return TotalSize(folder, ".bin"); }
    uint64_t FinalProgress() const override { return stream_.size(); }

    std::string Check(const fs::path& folder, std::string& counts) const override {
        const std::string out = JoinedContent(folder, ".bin");
        counts = std::to_string(out.size()) + " bytes";
        return out == stream_ ? "" : "the bytes differ from the stream";
    }

private:
    std::string_view stream_;
};

// Raw lines in the files whose names end in rawEnd, records in those ending in
// csvEnd (none without one), a header atop each of those.
std::string CheckLogs(const fs::path& folder, const std::string& rawEnd, const std::string& csvEnd,
                      const ExpectedLogs& expected, std::string& counts) {
    const std::string raw = JoinedContent(folder, rawEnd);
    counts = std::to_string(CountLines(raw)) + " raw lines";
    std::string wrong;
    if (!csvEnd.empty()) {
        const std::string records = WithoutLine(JoinedContent(folder, csvEnd), CsvHeaderLine());
        counts = std::to_string(CountLines(records)) + " records, " + counts;
        if (records != expected.records) {
            wrong =
                "the CSV records differ from the " + std::to_string(expected.Frames) + " expected";
        }
    }
    if (raw != expected.raw) {
        wrong += (wrong.empty() ? "" : "; ") + std::string("the raw lines differ from the ") +
                 std::to_string(expected.Packets) + " expected";
    }
    return wrong;
}

enum class ReferenceWrites { PerLine, PerRead };

class ReferenceReader : public StreamReader {
public:
    ReferenceReader(fs::path executable, ReferenceWrites writes, const ExpectedLogs& expected)
        : executable_(std::move(executable)), writes_(writes), expected_(expected) {}

    std::string Name() const override {
        return writes_ == ReferenceWrites::PerLine ? "reference, per line" : "reference, per read";
    }

    ChildLaunch Prepare(const std::string& slavePath, const fs::path& folder) const override {
        ChildLaunch launch;
        launch.args = {executable_.string()};
        if (writes_ == ReferenceWrites::PerRead) {
            launch.args.push_back("--per-read");
        }
        launch.args.insert(launch.args.end(), {slavePath, (folder / "raw.txt").string(),
                                               (folder / "decoded.csv").string()});
        launch.stderrPath = (folder / "reader.err").string();
        return launch;
    }

    // The boundary packet's raw line is the last thing written for a frame.
    uint64_t Progress(const fs::path& folder) const override { return TotalSize(folder, ".txt"); }
    uint64_t FinalProgress() const override { return expected_.raw.size(); }

    std::string Check(const fs::path& folder, std::string& counts) const override {
        return CheckLogs(folder, ".txt", ".csv", expected_, counts);
    }

private:
    fs::path executable_;
    ReferenceWrites writes_;
    const ExpectedLogs& expected_;
};

// The raw lines alone: a user's script seldom decodes the frames.
class PythonReader : public StreamReader {
public:
    PythonReader(fs::path python, fs::path script, const ExpectedLogs& expected)
        : python_(std::move(python)), script_(std::move(script)), expected_(expected) {}

    std::string Name() const override { return PythonName; }

    ChildLaunch Prepare(const std::string& slavePath, const fs::path& folder) const override {
        ChildLaunch launch;
        launch.args = {python_.string(), script_.string(), slavePath,
                       (folder / "raw.txt").string()};
        launch.stderrPath = (folder / "reader.err").string();
        return launch;
    }

    uint64_t Progress(const fs::path& folder) const override { return TotalSize(folder, ".txt"); }
    uint64_t FinalProgress() const override { return expected_.raw.size(); }

    std::string Check(const fs::path& folder, std::string& counts) const override {
        return CheckLogs(folder, ".txt", "", expected_, counts);
    }

private:
    fs::path python_;
    fs::path script_;
    const ExpectedLogs& expected_;
};

// The window or the service: the same logs under the same names.
class MonitorReader : public StreamReader {
public:
    MonitorReader(fs::path executable, bool service, const ExpectedLogs& expected)
        : executable_(std::move(executable)), service_(service), expected_(expected) {}

    std::string Name() const override { return service_ ? ServiceName : MonitorName; }

    ChildLaunch Prepare(const std::string& slavePath, const fs::path& folder) const override {
        return service_ ? InstallService(executable_, folder, slavePath)
                        : InstallMonitor(executable_, folder, slavePath);
    }

    uint64_t Progress(const fs::path& folder) const override {
        return TotalSize(MonitorLogFolder(folder), MonitorLogNameEnd(".txt"));
    }
    uint64_t FinalProgress() const override { return expected_.raw.size(); }

    std::string Check(const fs::path& folder, std::string& counts) const override {
        return CheckLogs(MonitorLogFolder(folder), MonitorLogNameEnd(".txt"),
                         MonitorLogNameEnd(".csv"), expected_, counts);
    }

private:
    fs::path executable_;
    bool service_;
    const ExpectedLogs& expected_;
};

} // namespace

std::vector<std::unique_ptr<StreamReader>>
MakeReaders(const ReaderPrograms& programs, std::string_view stream, const ExpectedLogs& expected) {
    std::vector<std::unique_ptr<StreamReader>> readers;
    readers.push_back(std::make_unique<CatReader>(stream));
    readers.push_back(
        std::make_unique<ReferenceReader>(programs.reference, ReferenceWrites::PerLine, expected));
    readers.push_back(
        std::make_unique<ReferenceReader>(programs.reference, ReferenceWrites::PerRead, expected));
    readers.push_back(std::make_unique<PythonReader>(programs.python, programs.script, expected));
    readers.push_back(std::make_unique<MonitorReader>(programs.irigmon, false, expected));
    readers.push_back(std::make_unique<MonitorReader>(programs.irigmond, true, expected));
    return readers;
}
