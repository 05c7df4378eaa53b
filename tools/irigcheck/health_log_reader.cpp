#include "tools/irigcheck/health_log_reader.h"

#include "common/text.h"
#include "health/health_record.h"
#include "health/utc_calendar.h"
#include "tools/irigsim/utc_time.h"

#include <string_view>

namespace {

// A whole number of up to 15 decimal digits; empty for any other text.
std::optional<int64_t> Number(std::string_view digits) {
    if (digits.empty() || digits.size() > 15) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// "-12.3": microseconds with one decimal, as nanoseconds; empty for any other
// text.
std::optional<int64_t> TenthsOfMicroseconds(std::string_view text) {
    const bool negative = text.starts_with('-');
    if (negative) {
        text.remove_prefix(1);
    }
    if (text.size() < 3 || text[text.size() - 2] != '.') {
        return std::nullopt;
    }
    const size_t point = text.size() - 2;
    const std::optional<int64_t> whole = Number(text.substr(0, point));
    const std::optional<int64_t> tenth = Number(text.substr(point + 1));
    if (!whole || !tenth) {
        return std::nullopt;
    }
    const int64_t ns = (*whole * 10 + *tenth) * 100;
    return negative ? -ns : ns;
}

// Field `index` (from 0) of a comma-separated line.
std::string_view Field(std::string_view line, size_t index) {
    for (size_t i = 0; i < index; ++i) {
        const size_t comma = line.find(',');
        if (comma == std::string_view::npos) {
            return {};
        }
        line.remove_prefix(comma + 1);
    }
    return line.substr(0, line.find(','));
}

// The columns a record is read from.
constexpr size_t PcTimeColumn = 0;
constexpr size_t ArrivalColumn = 7;
constexpr size_t UptimeColumn = 10;
constexpr size_t PcMinusIrigUsColumn = 11;

constexpr int64_t NanosPerMilli = 1'000'000;

} // namespace

std::optional<int64_t> ParseIsoUtcMillis(std::string_view text) {
    // 2026-12-16T07:13:42.123Z: the seconds as the simulator's --start takes
    // them, then the milliseconds.
    if (text.size() != 24 || text[19] != '.' || text[23] != 'Z') {
        return std::nullopt;
    }
    const std::optional<int64_t> seconds = ParseUtcTimestamp(text.substr(0, 19));
    const std::optional<int64_t> millis = Number(text.substr(20, 3));
    if (!seconds || !millis) {
        return std::nullopt;
    }
    return *seconds * NanosPerSecond + *millis * NanosPerMilli;
}

std::filesystem::path HealthLogBeside(const std::filesystem::path& rawLog) {
    std::filesystem::path path = rawLog;
    return path.replace_extension(".health.csv");
}

THealthLogReader::THealthLogReader(const std::filesystem::path& path) : in_(path) {
    if (!in_.Open() || !ReadLine()) {
        return;
    }
    if (line_.ends_with('\r')) {
        line_.pop_back();
    }
    // Logs of earlier versions have fewer columns, those of an audio input
    // one more: they begin alike.
    open_ = line_.starts_with("PC Time (UTC),Frame Time (UTC),");
    onTimeMarks_ = line_ == ToLatin1(HealthLogHeader(true));
}

bool THealthLogReader::ReadLine() {
    constexpr size_t BlockSize = 64 * 1024;
    for (;;) {
        const size_t end = buffer_.find('\n', taken_);
        if (end != std::string::npos) {
            line_.assign(buffer_, taken_, end - taken_);
            taken_ = end + 1;
            return true;
        }
        buffer_.erase(0, taken_);
        taken_ = 0;
        const size_t had = buffer_.size();
        buffer_.resize(had + BlockSize);
        const ssize_t got = in_.Read(buffer_.data() + had, BlockSize);
        buffer_.resize(had + static_cast<size_t>(got > 0 ? got : 0));
        if (got <= 0) {
            // The last line may lack its LF.
            if (buffer_.empty()) {
                return false;
            }
            line_ = std::move(buffer_);
            buffer_.clear();
            return true;
        }
    }
}

std::optional<THealthLogRecord> THealthLogReader::Next() {
    if (!open_ || !ReadLine()) {
        return std::nullopt;
    }
    if (!line_.empty() && line_.back() == '\r') {
        line_.pop_back();
    }
    const std::optional<int64_t> pcTime = ParseIsoUtcMillis(Field(line_, PcTimeColumn));
    if (!pcTime) {
        open_ = false;
        return std::nullopt;
    }
    const std::optional<int64_t> uptimeMs = Number(Field(line_, UptimeColumn));
    return THealthLogRecord{
        *pcTime, uptimeMs ? std::optional<int64_t>(*uptimeMs * NanosPerMilli) : std::nullopt,
        std::string(Field(line_, ArrivalColumn)),
        TenthsOfMicroseconds(Field(line_, PcMinusIrigUsColumn))};
}
