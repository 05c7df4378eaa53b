#pragma once
// Where the simulator's bytes go: a pseudo-terminal, a serial device or standard output.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

using Deadline = std::chrono::steady_clock::time_point;

enum class EWriteResult {
    Written,  // every byte went out
    TimedOut, // the deadline passed first; the rest was not written
    Stopped,  // a stop was requested while waiting
    Closed,   // the reading end of standard output was closed
    Failed,   // a write error; errno tells which
};

class TOutputSink {
public:
    virtual ~TOutputSink() = default;

    // Writes all of `bytes`, waiting for room as long as the deadline allows
    // (no deadline: as long as it takes).
    virtual EWriteResult Write(std::string_view bytes, std::optional<Deadline> deadline) = 0;

    // Before each paced delivery: drops everything unread when more than
    // `stillFresh` bytes (those sent within the last second) are unread, so that
    // a reader that connects later starts with current bytes. Before a frame sent
    // whole, a second after the one before, nothing is fresh: a frame nobody has
    // read by the next one is dropped and a reader gets the current frame first.
    virtual void DropUnread(size_t stillFresh) { (void)stillFresh; }

    // After the last frame: lets the other side take everything before the exit.
    virtual void Finish() {}
};
