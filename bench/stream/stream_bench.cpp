// Pushes a long recorded device stream through the whole receiving chain
// (framer, assembler, decoder, display texts, logs) and reports how many times
// faster than the serial line (960 characters a second at 9600 8N1) it goes:
// once with both logs off, once with both logs on a real folder.

#include "core/monitor_session.h"
#include "settings/ini_functions.h"
#include "support/temp_dir.h"
#include "support/test_frames.h"
#include "support/test_settings.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr double LineRate = 960.0; // characters per second on the line

class NoPort : public ISerialPort {
public:
    void SetPort(const std::u16string& name) override { name_ = name; }
    std::u16string Port() const override { return name_; }
    void SetBaudRate(int) override {}
    void SetParityNone() override {}
    void SetOneStopBit() override {}
    void Open() override {}
    void Close() override {}
    bool Connected() const override { return false; }

private:
    std::u16string name_;
};

// Feeds the stream in blocks the size a serial read returns; chars per second.
double Run(const std::string& stream, const std::filesystem::path& folder, bool logging,
           size_t& framesShown) {
    const TSettingsStore store(folder / "bench.ini");
    const std::string logs = logging ? "1" : "0";
    WriteTestSettings(store.Path(), {{ESetting::GoOnlineAtStartup, "0"},
                                     {ESetting::DataDirectory, folder.string() + "/"},
                                     {ESetting::LogRawData, logs},
                                     {ESetting::LogDecodedData, logs},
                                     {ESetting::LogHealthData, logs}});
    NoPort port;
    framesShown = 0;
    // Worded as the window words each frame.
    const auto countFrame = [&](const TDecodedFrame& frame) {
        framesShown += FormatDisplayTexts(frame)[0].empty() ? 0 : 1;
    };
    TMonitorSession session(port, {.ShowFrame = countFrame}, store);
    session.ApplySettings();
    constexpr size_t Block = 32;
    const auto start = std::chrono::steady_clock::now();
    for (size_t at = 0; at < stream.size(); at += Block) {
        session.ReceiveBytes(std::string_view(stream).substr(at, Block));
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (session.LogHealth().WaitingLines != 0) {
        std::fprintf(stderr, "log lines were not written: %s\n", session.LogHealth().Error.c_str());
        std::exit(1);
    }
    return stream.size() / seconds;
}

} // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 20000;
    const TempDir folder;

    const std::string stream = SimulatorStream(FirstFrameUtc, frames);
    std::printf("stream: %d frames, %zu characters (%.1f hours of line time)\n", frames,
                stream.size(), stream.size() / LineRate / 3600);
    size_t shown = 0;
    const double bare = Run(stream, folder.path(), false, shown);
    std::printf("logs off: %.0f chars/s = %.0fx line rate (goal >= 50000x), %zu frames\n", bare,
                bare / LineRate, shown);
    const double logged = Run(stream, folder.path(), true, shown);
    std::printf("logs on:  %.0f chars/s = %.0fx line rate (goal >= 500x), %zu frames\n", logged,
                logged / LineRate, shown);
    return 0;
}
