#pragma once
// Keeps log lines that could not be written, in order, and writes them as soon
// as the file system takes them again, before any newer line. A transient
// fault (folder removed, disk full, file locked) so loses no line.

#include "logs/append_log_line.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class TLogBacklog {
public:
    struct TLimits {
        // A day of a device's output (about 13 lines a second).
        size_t MaxLines = 1'200'000;
        size_t MaxBytes = 64u * 1024 * 1024;
        // Longest time one catch-up may hold the caller (the user-interface thread).
        std::chrono::milliseconds FlushBudget{50};
    };

    TLogBacklog() = default;
    explicit TLogBacklog(TLimits limits) : limits_(limits) {}

    // Writes the line through AppendLogLine once the lines waiting before it are
    // written. Never raises: a line that cannot be written waits. When the
    // backlog is full its oldest lines are dropped and counted.
    void Append(std::u16string_view fileName, std::optional<std::u16string_view> header,
                std::u16string_view line);

    // Writes waiting lines, oldest first, until one fails or the time budget is
    // used (no budget when unbounded). True when nothing is left waiting.
    bool Flush(bool unbounded = false);

    size_t WaitingLines() const { return lines_.size(); }
    size_t WaitingBytes() const { return bytes_; }
    uint64_t DroppedLines() const { return dropped_; }
    // The failure that keeps lines waiting, with the file it happened on.
    const std::string& LastError() const { return lastError_; }
    const std::u16string& LastErrorFile() const { return lastErrorFile_; }
    // The distinct files that waiting lines are meant for, oldest first.
    std::deque<std::u16string> WaitingFiles() const;

private:
    struct TLine {
        std::shared_ptr<const std::u16string> fileName; // shared by runs of lines
        std::shared_ptr<const std::u16string> header;
        std::u16string text;
    };

    bool TryWrite(const TLine& line);
    void Keep(std::u16string_view fileName, std::optional<std::u16string_view> header,
              std::u16string_view line);
    static size_t Cost(const TLine& line);

    TLimits limits_;
    std::deque<TLine> lines_;
    size_t bytes_ = 0;
    uint64_t dropped_ = 0;
    std::string lastError_;
    std::u16string lastErrorFile_;
};
