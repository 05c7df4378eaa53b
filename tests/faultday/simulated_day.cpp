#include "simulated_day.h"

#include "common/text.h"
#include "health/utc_calendar.h"
#include "settings/typed_settings.h"
#include "tools/irigcheck/log_replay.h"
#include "tools/irigcheck/raw_log.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace {

constexpr int64_t kLogStartMinute = 57;
constexpr size_t kTfomField = 10; // in a CSV record: Year,Day,Time,LSP,...,TZ30M,TFOM

TLogTime BrokenDown(int64_t unixNs) {
    const int64_t seconds = FloorDiv(unixNs, NanosPerSecond);
    const int64_t days = FloorDiv(seconds, SecondsPerDay);
    const int64_t ofDay = seconds - days * SecondsPerDay;
    const TCivilDate date = CivilFromDays(days);
    return {static_cast<int>(date.Year),
            date.Month,
            date.Day,
            static_cast<int>(ofDay / 3600),
            static_cast<int>(ofDay / 60 % 60),
            static_cast<int>(ofDay % 60),
            static_cast<int>((unixNs - seconds * NanosPerSecond) / 1'000'000)};
}

std::string Signed(int64_t value) {
    std::string text = value > 0 ? "+" : "";
    text += std::to_string(value);
    return text;
}

// A frame's findings, in the words of TFindings.
void AddFindings(TFindings& findings, const THealthVerdict& verdict) {
    for (size_t i = 0; i < HealthCheckCount; ++i) {
        const auto check = static_cast<EHealthCheck>(i);
        if (check != EHealthCheck::Jump && verdict.Failed.Failed(check)) {
            ++findings[std::string(HealthCheckName(check))];
        }
    }
    if (verdict.Failed.Failed(EHealthCheck::Jump)) {
        ++findings["jump " + Signed(verdict.JumpSeconds)];
    }
    if (verdict.MissingBefore > 0) {
        ++findings["missing " + std::to_string(verdict.MissingBefore)];
    }
}

void AddTfomChange(TFindings& findings, std::optional<int>& last, int tfom) {
    if (last && *last != tfom) {
        ++findings["tfom " + std::to_string(*last) + ">" + std::to_string(tfom)];
    }
    last = tfom;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

std::string FindingsText(const TFindings& findings) {
    std::string text;
    for (const auto& [finding, count] : findings) {
        if (count == 0) {
            continue;
        }
        text += text.empty() ? "" : ", ";
        text += count > 1 ? std::to_string(count) + "x " + finding : finding;
    }
    return text.empty() ? "-" : text;
}

TFindings TDayFindings::Total() const {
    TFindings total;
    for (const TFindings& findings : byLog) {
        for (const auto& [finding, count] : findings) {
            total[finding] += count;
        }
    }
    return total;
}

TSimulatedDay::TSimulatedDay(const TDayPlan& plan) : plan_(plan) {
    // The day end that gets the leap second follows the first frame's second.
    leapStartNs_ =
        (FloorDiv(plan.startSeconds, SecondsPerDay) + 1) * SecondsPerDay * NanosPerSecond;
    openNs_ = plan.startSeconds * NanosPerSecond + plan.openAfterNs;
    nowNs_ = openNs_;
    nextTickSecond_ = FloorDiv(openNs_, NanosPerSecond) + 1;

    std::filesystem::create_directory(dir_ / "logs");
    const TSettingsStore store(dir_ / "irigmon.ini");
    WriteSetting(store, ESetting::DataDirectory, FromUtf8((dir_ / "logs").string() + "/"));
    WriteFlag(store, ESetting::LogRawData, true);
    WriteFlag(store, ESetting::LogDecodedData, true);
    WriteFlag(store, ESetting::LogHealthData, true);
    WriteFlag(store, ESetting::GoOnlineAtStartup, false);
    // Only the verdicts are of interest here.
    TMonitorSession::TOutlets outlets{.FrameChecked = [this](const THealthVerdict& v) {
        Note(v);
    }};
    session_.emplace(
        port_, std::move(outlets), store, [this](bool) { return BrokenDown(RealtimeNs(nowNs_)); },
        TLogBacklog::TLimits{},
        [this] {
            return TArrivalTime{RealtimeNs(nowNs_), nowNs_};
        });
    session_->ApplySettings();
    session_->Start();
}

int64_t TSimulatedDay::RealtimeNs(int64_t trueNs) const {
    return trueNs >= leapStartNs_ ? trueNs - NanosPerSecond : trueNs;
}

size_t TSimulatedDay::LogOfFrame(int64_t second) const {
    // Its boundary comes at the next on-time mark; the logs rotate at minute
    // 57 of the PC's clock.
    const auto period = [](int64_t ns) {
        return FloorDiv(FloorDiv(ns, NanosPerSecond) - kLogStartMinute * 60, 3600);
    };
    return static_cast<size_t>(period(RealtimeNs((second + 1) * NanosPerSecond)) -
                               period(RealtimeNs(openNs_)));
}

void TSimulatedDay::TickUpTo(int64_t trueNs) {
    for (; nextTickSecond_ * NanosPerSecond <= trueNs; ++nextTickSecond_) {
        nowNs_ = nextTickSecond_ * NanosPerSecond;
        session_->Tick();
    }
}

void TSimulatedDay::Deliver(const TDelivery& delivery) {
    // What reached the line before the port opened is lost to it.
    if (delivery.AtNs < openNs_) {
        return;
    }
    TickUpTo(delivery.AtNs);
    nowNs_ = delivery.AtNs;
    session_->ReceiveBytes(delivery.Bytes);
    ++reads_;
}

void TSimulatedDay::Run() {
    const auto start = std::chrono::steady_clock::now();
    TDeviceStream stream(plan_.control, {}, plan_.device);
    TDeliverySchedule schedule(plan_.timing);
    const auto deliver = [&] {
        while (const std::optional<TDelivery> delivery = schedule.Take()) {
            Deliver(*delivery);
        }
    };
    for (int64_t n = 0; n < plan_.frames; ++n) {
        schedule.Add(stream.Next(plan_.startSeconds + n));
        deliver();
    }
    schedule.Finish();
    deliver();
    TickUpTo(nowNs_ + NanosPerSecond);
    const TUnwrittenLines unwritten = session_->Shutdown();
    if (unwritten.Lines > 0) {
        throw std::runtime_error("lines not written: " + unwritten.Error);
    }
    playSeconds_ = SecondsSince(start);
}

void TSimulatedDay::Note(const THealthVerdict& verdict) {
    if (session_->RawLogFileName() != currentLog_) {
        currentLog_ = session_->RawLogFileName();
        live_.byLog.emplace_back();
    }
    TFindings& findings = live_.byLog.back();
    AddFindings(findings, verdict);
    // The first frame is cut by the opening: its quality bits are no reading.
    if (verdicts_++ > 0) {
        AddTfomChange(findings, lastTfom_, verdict.Fields.TFOM);
    }
    if (verdict.FrameUtc && verdict.Failed.None()) {
        sights_.leapSeconds += verdict.FrameUtc->LeapSecond ? 1 : 0;
        sights_.dstChanges += lastDst_ && *lastDst_ != verdict.Fields.DST ? 1 : 0;
        lastDst_ = verdict.Fields.DST;
        sights_.carriedYears.insert(verdict.Fields.Year);
    }
    sights_.sharedArrivals += verdict.ArrivalKind == EArrivalKind::Shared ? 1 : 0;
    sights_.lateArrivals += verdict.ArrivalKind == EArrivalKind::Late ? 1 : 0;
    cutFrames_ += verdict.CutByStart ? 1 : 0;
    firstFrameCut_ = firstFrameCut_ || (verdicts_ == 1 && verdict.CutByStart);
    pcMinusIrigFigures_ += verdict.PcMinusIrigNs ? 1 : 0;
}

TOfflineDay ReplayDay(const std::vector<std::filesystem::path>& rawLogs) {
    const auto start = std::chrono::steady_clock::now();
    TOfflineDay day;
    std::optional<int> lastTfom;
    uint64_t records = 0;
    TFindings* findings = nullptr;
    TLogReplay replay({}, [&](const std::u16string& record) {
        // The first frame is cut by the opening, as live.
        if (records++ == 0) {
            return;
        }
        size_t at = 0;
        for (size_t field = 0; field < kTfomField; ++field) {
            at = record.find(u',', at) + 1;
        }
        const std::u16string tfom = record.substr(at, record.find(u',', at) - at);
        AddTfomChange(*findings, lastTfom, std::stoi(ToUtf8(tfom)));
    });
    TCheckSummary before;
    for (const std::filesystem::path& log : rawLogs) {
        findings = &day.findings.byLog.emplace_back();
        replay.BeginFile(log.string());
        const TRawLogRead read =
            ReadRawLogLines(log, [&replay](std::string_view line) { replay.Line(line); });
        if (!read.ok()) {
            throw std::runtime_error(log.string() + ": " + read.Error);
        }
        replay.EndFile(read.LastLineUnended);

        // What this log added to the summary.
        const TCheckSummary& after = replay.Summary();
        for (size_t i = 0; i < HealthCheckCount; ++i) {
            const auto check = static_cast<EHealthCheck>(i);
            const uint64_t failed = after.Checks[i].Failed - before.Checks[i].Failed;
            if (check != EHealthCheck::Jump && failed > 0) {
                (*findings)[std::string(HealthCheckName(check))] += static_cast<int>(failed);
            }
        }
        for (size_t i = before.Gaps.size(); i < after.Gaps.size(); ++i) {
            ++(*findings)["missing " + std::to_string(after.Gaps[i].Missing)];
        }
        for (size_t i = before.Jumps.size(); i < after.Jumps.size(); ++i) {
            ++(*findings)["jump " + Signed(after.Jumps[i].Seconds)];
        }
        before = after;
    }
    day.frames = replay.Summary().Frames;
    day.replaySeconds = SecondsSince(start);
    return day;
}
