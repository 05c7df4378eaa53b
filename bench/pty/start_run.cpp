#include "bench/pty/start_run.h"

#include "bench/pty/pty_line.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Well beyond any start, however loaded the machine.
constexpr auto StartLimit = std::chrono::seconds(30);

} // namespace

StartResult MeasureStart(const StreamReader& reader, std::string_view stream,
                         const fs::path& folder, int starts) {
    StartResult result;
    for (int pass = 0; pass < starts; ++pass) {
        const fs::path passFolder = folder / std::to_string(pass);
        fs::create_directories(passFolder);
        PtyLine line;
        const ChildLaunch launch = reader.Prepare(line.SlavePath(), passFolder);

        // The stream over and over; it waits in the line until the reader reads.
        std::atomic<bool> stop{false};
        std::string sendError;
        std::thread sender([&] {
            try {
                while (line.Send(stream, stop)) {
                }
            } catch (const std::exception& e) {
                sendError = e.what();
            }
        });

        const auto start = Clock::now();
        ChildProgram child(launch);
        // Polled often: a start lasts tens of milliseconds.
        while (reader.Progress(passFolder) == 0 && child.Running() &&
               Clock::now() - start < StartLimit) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const auto end = Clock::now();
        const bool recorded = reader.Progress(passFolder) > 0;
        const bool ran = child.Running();
        stop = true;
        sender.join();
        child.Stop();
        if (!recorded) {
            result.failure = !sendError.empty() ? sendError
                             : ran ? "no record within " + std::to_string(StartLimit.count()) + " s"
                                   : "ended before its first record";
            return result;
        }
        result.seconds.push_back(std::chrono::duration<double>(end - start).count());
    }
    return result;
}
