#pragma once
// Reading the health log beside a raw log: the moment each frame of that hour
// arrived, as the live program measured it, and why its arrival was not
// trusted. A frame's record stands in the health log in the order its frame
// ended in the raw log.

#include "tools/irigcheck/log_input.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

struct THealthLogRecord {
    int64_t PcTimeNs = 0; // the PC's UTC time at the arrival, to the millisecond
    // The arrival on the clock that counts from boot, to the millisecond;
    // empty in logs of earlier versions.
    std::optional<int64_t> UptimeNs;
    std::string Arrival; // "", "first", "cut", "shared" or "late"
    // In a log of frames timed by their on-time marks: PC - IRIG to the tenth
    // of a microsecond, where the frame had a trusted time.
    std::optional<int64_t> PcMinusIrigNs;
};

// "2026-12-16T07:13:42.123Z" as UTC nanoseconds; empty for any other text.
std::optional<int64_t> ParseIsoUtcMillis(std::string_view text);

// The health log that belongs to a raw log: the same base name, ending in
// ".health.csv" instead of ".txt".
std::filesystem::path HealthLogBeside(const std::filesystem::path& rawLog);

class THealthLogReader {
public:
    // Opens the health log; Open() is false when there is none, it is no
    // regular file, or its first line is not a health log's header.
    explicit THealthLogReader(const std::filesystem::path& path);
    bool Open() const { return open_; }
    // The header is that of frames timed by their on-time marks (an audio
    // input): the records have the twelfth column.
    bool OnTimeMarks() const { return onTimeMarks_; }

    // The next record; empty at the end, or at a line that is no record (from
    // there on the frames' own times have to do).
    std::optional<THealthLogRecord> Next();

private:
    // The next line without its LF; false at the end or on a read error.
    bool ReadLine();

    TLogInput in_;
    bool open_ = false;
    bool onTimeMarks_ = false;
    std::string line_;
    // Bytes read but not yet taken as lines, from `taken_` on.
    std::string buffer_;
    size_t taken_ = 0;
};
