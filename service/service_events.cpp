#include "service/service_events.h"

#include "common/text.h"
#include "health/quality_words.h"
#include "health/utc_calendar.h"

#include <array>
#include <charconv>
#include <system_error>

namespace {

constexpr std::string_view NoDefinedMeaning = "no defined meaning";

// The IEEE 1344 time figure of merit (bits 71-74) in irigmond's words; the
// window has its own, translated.
constexpr std::array<std::string_view, 16> TfomWords = {
    "locked",           "within 1 ns",       "within 10 ns",       "within 100 ns",
    "within 1 \u00B5s", "within 10 \u00B5s", "within 100 \u00B5s", "within 1 ms",
    "within 10 ms",     "within 100 ms",     "within 1 s",         "within 10 s",
    NoDefinedMeaning,   NoDefinedMeaning,    NoDefinedMeaning,     "fault: time not reliable",
};

std::string_view TfomWord(int32_t tfom) {
    return tfom >= 0 && tfom < static_cast<int32_t>(TfomWords.size())
               ? TfomWords[static_cast<size_t>(tfom)]
               : NoDefinedMeaning;
}

// "2" for two seconds, "1.5" for one and a half.
std::string SecondsText(int64_t nanoseconds) {
    char text[32];
    const auto end =
        std::to_chars(text, text + sizeof text, static_cast<double>(nanoseconds) / NanosPerSecond)
            .ptr;
    return std::string(text, end);
}

// How often a port that is away is tried again.
std::string RetryText() {
    return "every " + SecondsText(ReconnectIntervalNs) + " s";
}

std::string Plural(uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string WholeSeconds(int64_t nanoseconds) {
    return std::to_string((nanoseconds + NanosPerSecond / 2) / NanosPerSecond) + " s";
}

std::string FaultText(const TPortProblem& fault) {
    switch (fault.Kind) {
    case TPortProblem::EKind::DeviceRemoved:
        return "the device was removed";
    case TPortProblem::EKind::StoppedAnswering:
        return "the device stopped answering";
    default:
        return fault.Detail.empty() ? "unknown error" : fault.Detail;
    }
}

// "port ttyUSB0", "sound card hw:1,0".
std::string PortText(const TPortStatus& port) {
    return (port.Input == EInput::Audio ? "sound card " : "port ") + ToUtf8(port.PortName);
}

// "the frame of 2024-03-05T12:00:04.000Z", or of its arrival when its time
// could not be read.
std::string FrameText(const THealthVerdict& verdict) {
    if (verdict.FrameUtc) {
        return "the frame of " + IsoUtcMillisText(*verdict.FrameUtc);
    }
    return "the frame received at " + IsoUtcMillisText(verdict.Arrival.RealtimeNs);
}

std::string QualityText(int32_t tfom) {
    return std::to_string(tfom) + " (" + std::string(TfomWord(tfom)) + ")";
}

bool SameOpenFailure(const TPortProblem& a, const TPortProblem& b) {
    return a.Kind == b.Kind && a.Errno == b.Errno;
}

} // namespace

std::string ErrnoText(int errorNumber) {
    return std::generic_category().message(errorNumber);
}

std::vector<TServiceEvent>
TSessionEventWatcher::StateChanged(const TPortStatus& port, const TLogHealth& logs, int64_t nowNs) {
    std::vector<TServiceEvent> out;
    PortEvents(port, nowNs, out);
    LogEvents(logs, out);
    SilenceEvents(port, nowNs, out);
    port_ = port;
    return out;
}

void TSessionEventWatcher::PortEvents(const TPortStatus& port, int64_t nowNs,
                                      std::vector<TServiceEvent>& out) {
    const std::string name = PortText(port);
    const bool known = port_.has_value();
    const bool samePort = known && port_->Input == port.Input && port_->PortName == port.PortName;
    const EPortState before = known ? port_->State : EPortState::Closed;

    if (port.State == EPortState::Open) {
        if (before == EPortState::Open && samePort) {
            return;
        }
        openedAtNs_ = nowNs;
        silent_ = false;
        if (before == EPortState::ClosedByFault && samePort) {
            out.push_back(
                {"port-back", EEventLevel::Notice,
                 name + " is open again after " + WholeSeconds(nowNs - closedByFaultAtNs_)});
        } else if (before == EPortState::Open) {
            out.push_back(
                {"port-changed", EEventLevel::Notice,
                 name + " opened in place of " +
                     (port_->Input == port.Input ? ToUtf8(port_->PortName) : PortText(*port_))});
        } else {
            out.push_back({"port-opened", EEventLevel::Info, name + " opened"});
        }
        return;
    }

    if (port.State == EPortState::ClosedByFault) {
        const bool newFault = before != EPortState::ClosedByFault || !samePort ||
                              port_->Fault.Kind != port.Fault.Kind ||
                              port_->Fault.Detail != port.Fault.Detail;
        if (newFault) {
            closedByFaultAtNs_ = nowNs;
            out.push_back({"port-closed", EEventLevel::Error,
                           name + " closed: " + FaultText(port.Fault) +
                               "; trying to open it again " + RetryText()});
        }
    } else if (before == EPortState::Open && samePort) {
        out.push_back({"port-closed", EEventLevel::Info, name + " closed"});
    }

    // A failed open, or a retry that fails for another reason than the last.
    if (port.OpenFailure.Kind != TPortProblem::EKind::None &&
        (!known || before == EPortState::Open || !samePort ||
         !SameOpenFailure(port_->OpenFailure, port.OpenFailure))) {
        out.push_back({"port-open-failed", EEventLevel::Error,
                       "cannot open " + name + ": " + ErrnoText(port.OpenFailure.Errno) +
                           "; trying again " + RetryText()});
    }
}

void TSessionEventWatcher::LogEvents(const TLogHealth& logs, std::vector<TServiceEvent>& out) {
    const uint64_t lost = logs.LostLines - std::min(logs.LostLines, lostLines_);
    if (logs.WaitingLines < waitingLines_) {
        // Lines that left the backlog were written, unless they were dropped.
        const uint64_t left = waitingLines_ - logs.WaitingLines;
        writtenSinceHeldBack_ += left - std::min(left, lost);
    }
    if (logs.WaitingLines > 0 && (waitingLines_ == 0 || logs.HeldBackFile != heldBackFile_ ||
                                  logs.Error != heldBackError_)) {
        const std::string file = ToUtf8(logs.HeldBackFile);
        // Name the log unless the error's own message already does.
        const std::string what =
            logs.Error.find(file) != std::string::npos ? logs.Error : file + ": " + logs.Error;
        out.push_back({"log-held-back", EEventLevel::Error,
                       "log not written: " + what + "; " +
                           Plural(logs.WaitingLines, "line waits", "lines wait") +
                           " in memory until it can be written again"});
    }
    if (logs.WaitingLines == 0 && waitingLines_ > 0) {
        out.push_back({"log-written", EEventLevel::Notice,
                       "logs written again: " + Plural(writtenSinceHeldBack_,
                                                       "line that had waited was written",
                                                       "lines that had waited were written")});
        writtenSinceHeldBack_ = 0;
    }
    if (lost > 0) {
        out.push_back({"log-lines-lost", EEventLevel::Error,
                       Plural(lost, "log line", "log lines") +
                           " lost: the lines waiting in memory reached their limit (" +
                           std::to_string(logs.LostLines) + " since start)"});
    }
    waitingLines_ = logs.WaitingLines;
    lostLines_ = logs.LostLines;
    heldBackFile_ = logs.HeldBackFile;
    heldBackError_ = logs.Error;
}

void TSessionEventWatcher::SilenceEvents(const TPortStatus& port, int64_t nowNs,
                                         std::vector<TServiceEvent>& out) {
    if (port.State != EPortState::Open) {
        silent_ = false;
        return;
    }
    const int64_t since = lastFrameNs_ && *lastFrameNs_ > openedAtNs_ ? *lastFrameNs_ : openedAtNs_;
    if (!silent_ && nowNs - since >= SilenceAfterNs) {
        silent_ = true;
        out.push_back({"silence", EEventLevel::Warning,
                       "no frame on " + PortText(port) + " for " + WholeSeconds(nowNs - since)});
    }
}

std::vector<TServiceEvent> TSessionEventWatcher::FrameChecked(const THealthVerdict& verdict) {
    std::vector<TServiceEvent> out;
    const int64_t arrivalNs = verdict.Arrival.MonotonicNs;
    if (silent_) {
        silent_ = false;
        const int64_t since =
            lastFrameNs_ && *lastFrameNs_ > openedAtNs_ ? *lastFrameNs_ : openedAtNs_;
        out.push_back({"silence-over", EEventLevel::Notice,
                       "frames arrive again after " + WholeSeconds(arrivalNs - since)});
    }
    lastFrameNs_ = arrivalNs;

    if (verdict.MissingBefore > 0) {
        out.push_back({"missing-frames", EEventLevel::Warning,
                       Plural(static_cast<uint64_t>(verdict.MissingBefore), "frame", "frames") +
                           " missing before " + FrameText(verdict)});
    }
    if (verdict.Failed.Failed(EHealthCheck::Jump)) {
        // Appended in order: GCC 12 at -O3 warns falsely on a C string put in
        // front of a temporary string.
        std::string by = verdict.JumpSeconds > 0 ? "+" : "";
        by += std::to_string(verdict.JumpSeconds);
        by += " s";
        out.push_back({"time-jump", EEventLevel::Warning,
                       "time jumped by " + by + " at " + FrameText(verdict)});
    }
    std::string failed;
    for (size_t i = 0; i < HealthCheckCount; ++i) {
        const auto check = static_cast<EHealthCheck>(i);
        if (check != EHealthCheck::Jump && verdict.Failed.Failed(check)) {
            failed += (failed.empty() ? "" : ", ") + std::string(HealthCheckName(check));
        }
    }
    if (!failed.empty()) {
        out.push_back(
            {"failed-checks", EEventLevel::Warning, FrameText(verdict) + " failed: " + failed});
    }
    // A frame of the wrong shape, or one cut by the port's opening, has no
    // time quality to speak of.
    if (!verdict.Failed.Failed(EHealthCheck::Shape) && !verdict.CutByStart) {
        const int32_t tfom = verdict.Fields.TFOM;
        if (!tfom_) {
            out.push_back({"first-frame", EEventLevel::Info,
                           "frames arrive; the first is " + FrameText(verdict) + ", time quality " +
                               QualityText(tfom)});
        } else if (*tfom_ != tfom) {
            const bool worse = QualityFromTfom(tfom) > QualityFromTfom(*tfom_) ||
                               (QualityFromTfom(tfom) == QualityFromTfom(*tfom_) && tfom > *tfom_);
            out.push_back(
                {"time-quality", worse ? EEventLevel::Warning : EEventLevel::Notice,
                 "time quality changed from " + QualityText(*tfom_) + " to " + QualityText(tfom)});
        }
        tfom_ = tfom;
    }
    return out;
}
