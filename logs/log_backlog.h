#pragma once
// Keeps log lines that could not be written and writes them as soon as their
// file takes them again. Order is kept per file: a file's lines wait behind
// that file's own failures only, so a log that keeps failing holds back
// neither the other log nor the next hour's files. A transient fault (folder
// removed, disk full, file locked) so loses no line.

#include "logs/append_log_line.h"
#include "logs/waiting_lines.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A file whose lines wait, and why.
struct TLogFileState {
    std::u16string FileName;
    size_t WaitingLines = 0;
    // The latest failure on this file: the message the user sees, and its code.
    std::string LastError;
    int LastErrorCode = 0;
};

class TLogBacklog {
public:
    struct TLimits {
        // A day of a device's output (about 13 lines a second), over all files.
        size_t MaxLines = 1'200'000;
        // Memory the waiting lines may take: their bytes and a little per line.
        size_t MaxBytes = 64u * 1024 * 1024;
        // Longest time one catch-up may hold the caller (the user-interface thread).
        std::chrono::milliseconds FlushBudget{50};
    };

    TLogBacklog() = default;
    explicit TLogBacklog(TLimits limits) : limits_(limits) {}

    // Writes the lines, with one open, once the lines waiting for the same
    // file are written. Never raises: lines that cannot be written all wait,
    // in order. When the backlog is full its oldest lines, whatever their
    // file, are dropped and counted.
    void AppendLines(const TLogFile& file, std::optional<std::u16string_view> header,
                     std::span<const std::u16string> lines);

    // Writes waiting lines, each file's oldest first, files with the oldest
    // lines first, until the time budget is used (no budget when unbounded).
    // A file that fails is left for the next flush; the others go on. True
    // when nothing is left waiting.
    bool Flush(bool unbounded = false);

    size_t WaitingLines() const { return lines_; }
    size_t WaitingBytes() const { return footprint_; }
    // Lines lost because the backlog was full.
    uint64_t DroppedLines() const { return dropped_; }
    // The files whose lines wait, the one with the oldest line first.
    std::vector<TLogFileState> HeldBackFiles() const;
    // Their names only, in the same order.
    std::deque<std::u16string> WaitingFiles() const;
    // The most recent failure among the files whose lines wait; empty and 0
    // when no line waits.
    const std::string& LastError() const;
    int LastErrorCode() const;
    const std::u16string& LastErrorFile() const;

private:
    struct THeldBackFile {
        TLogFile File;
        // The header given with the first line that waited: only the line
        // that creates the file writes it, and that is the oldest.
        std::optional<std::u16string> header;
        TWaitingLines Lines;
        std::string Error;
        int errorCode = 0;
        uint64_t failedAt = 0; // which failure was the latest
    };
    using TDeadline = std::optional<std::chrono::steady_clock::time_point>;

    THeldBackFile* Find(const std::u16string& fileName);
    const THeldBackFile* MostRecentFailure() const;
    // Places in held_ of the files with lines waiting, the oldest line's first.
    std::vector<size_t> OldestFirst() const;
    // Writes the file's waiting lines; true when none is left.
    bool CatchUp(THeldBackFile& held, const TDeadline& deadline);
    void Failed(THeldBackFile& held, const EInOutError& error);
    // Makes the lines wait behind those already waiting for the file, with the
    // failure that stopped them unless the file has it already.
    void Keep(const TLogFile& file, std::optional<std::u16string_view> header,
              std::span<const std::u16string> lines, const EInOutError* error);
    void DropOldestBeyondLimits();
    void ForgetCaughtUp();

    TLimits limits_;
    std::vector<THeldBackFile> held_;
    size_t lines_ = 0;
    size_t footprint_ = 0;
    uint64_t dropped_ = 0;
    uint64_t places_ = 0;
    uint64_t failures_ = 0;
};
