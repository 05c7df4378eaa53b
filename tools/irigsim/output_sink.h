#pragma once
// Where the simulator's bytes go: a pseudo-terminal, a serial device or standard output.

#include <chrono>
#include <optional>
#include <string_view>

using Deadline = std::chrono::steady_clock::time_point;

enum class WriteResult {
    Written,    // every byte went out
    TimedOut,   // the deadline passed first; the rest was not written
    ReaderGone, // nobody has the pseudo-terminal open any more
    Stopped,    // a stop was requested while waiting
    Closed,     // the reading end of standard output was closed
    Failed,     // a write error; errno tells which
};

class OutputSink {
public:
    virtual ~OutputSink() = default;

    // Writes all of `bytes`, waiting for room as long as the deadline allows
    // (no deadline: as long as it takes).
    virtual WriteResult Write(std::string_view bytes, std::optional<Deadline> deadline) = 0;

    // Only a pseudo-terminal can be without a reader. Asking also drops what a
    // reader that went away left unread, so that the next one starts with fresh
    // frames; the paced loop therefore asks while it waits for the next second.
    virtual bool ReaderConnected() { return true; }
    // Waits until a reader is connected; false when a stop was requested.
    virtual bool WaitForReader() { return true; }
    // After the last frame: lets the other side take everything before the exit.
    virtual void Finish() {}
};
