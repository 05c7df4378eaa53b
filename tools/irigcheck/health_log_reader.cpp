#include "tools/irigcheck/health_log_reader.h"

#include "health/utc_calendar.h"

#include <string_view>

namespace {

// The digits of text[at, at + count) as a number; empty unless all are digits.
std::optional<int> Digits(std::string_view text, size_t at, size_t count) {
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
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

std::optional<int64_t> Milliseconds(std::string_view text) {
    if (text.empty() || text.size() > 15) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value * 1'000'000;
}

} // namespace

std::optional<int64_t> ParseIsoUtcMillis(std::string_view text) {
    // 2026-12-16T07:13:42.123Z
    if (text.size() != 24 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != '.' || text[23] != 'Z') {
        return std::nullopt;
    }
    const auto year = Digits(text, 0, 4);
    const auto month = Digits(text, 5, 2);
    const auto day = Digits(text, 8, 2);
    const auto hour = Digits(text, 11, 2);
    const auto minute = Digits(text, 14, 2);
    const auto second = Digits(text, 17, 2);
    const auto millis = Digits(text, 20, 3);
    if (!year || !month || !day || !hour || !minute || !second || !millis || *month < 1 ||
        *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 60) {
        return std::nullopt;
    }
    const int64_t seconds =
        DaysFromCivil(*year, *month, *day) * SecondsPerDay + *hour * 3600 + *minute * 60 + *second;
    return seconds * NanosPerSecond + int64_t{*millis} * 1'000'000;
}

std::filesystem::path HealthLogBeside(const std::filesystem::path& rawLog) {
    std::filesystem::path path = rawLog;
    return path.replace_extension(".health.csv");
}

THealthLogReader::THealthLogReader(const std::filesystem::path& path)
    : in_(path, std::ios::binary) {
    if (!in_ || !std::getline(in_, line_)) {
        return;
    }
    // Logs of earlier versions have fewer columns: they begin alike.
    open_ = line_.starts_with("PC Time (UTC),Frame Time (UTC),");
}

std::optional<THealthLogRecord> THealthLogReader::Next() {
    if (!open_ || !std::getline(in_, line_)) {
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
    return THealthLogRecord{*pcTime, Milliseconds(Field(line_, UptimeColumn)),
                            std::string(Field(line_, ArrivalColumn))};
}
