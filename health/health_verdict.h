#pragma once
// What the health checks say about one frame, and the counts they keep.

#include "decode/decoded_frame.h"
#include "health/frame_checks.h"
#include "health/health_settings.h"
#include "health/quality_words.h"
#include "health/utc_calendar.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The checks, in the order their names appear in a health record.
enum class EHealthCheck : uint8_t {
    Shape,       // 99 characters of 0, 1 and M, the markers in place
    Parity,      // bit 75 in the set sense
    Bcd,         // decimal digits, calendar ranges, unassigned bits zero
    Sbs,         // straight binary seconds agree with the time of day
    Jump,        // the time does not follow from the previous frame's
    Announcement // daylight-saving or leap-second announcement out of its rules (a warning)
};
inline constexpr size_t HealthCheckCount = 6;

// Stable lower-case names for logs and metrics: "shape", "parity", "bcd",
// "sbs", "jump", "announcement".
std::string_view HealthCheckName(EHealthCheck check);

// The checks a frame failed.
class THealthChecks {
public:
    void Fail(EHealthCheck check) { mask_ |= Bit(check); }
    bool Failed(EHealthCheck check) const { return (mask_ & Bit(check)) != 0; }
    bool None() const { return mask_ == 0; }

    friend bool operator==(const THealthChecks&, const THealthChecks&) = default;

private:
    static uint8_t Bit(EHealthCheck check) {
        return static_cast<uint8_t>(1u << static_cast<unsigned>(check));
    }
    uint8_t mask_ = 0;
};

// When the last packet of a frame was handed over: the system's real-time
// clock (UTC nanoseconds since 1970) and its monotonic clock (nanoseconds,
// counting on through a suspend), read together.
struct TArrivalTime {
    int64_t RealtimeNs = 0;
    int64_t MonotonicNs = 0;
    // Another frame ended in the same read: the two waited together, so
    // neither arrival says when its frame was sent.
    bool SharedRead = false;
    // The real time is the frame's on-time mark, read off the time code's
    // signal itself, a second before the frame has been sent. The first frame
    // of a run is still marked first: the logs show where runs begin.
    bool OnTimeMark = false;
};

// Whether a frame's arrival time says when the device sent it, and if not, why.
enum class EArrivalKind : uint8_t {
    Trusted,
    First,  // the first frame after the port opened: it may have waited in the line
    Shared, // another frame ended in the same read
    Late    // later than the device's frames have lately been: a stall held it back
};

// Stable lower-case names for the health log: "", "first", "shared", "late".
std::string_view ArrivalKindName(EArrivalKind kind);

struct THealthVerdict {
    TArrivalTime Arrival;
    // The fields as the decoder reads them, whatever the checks say.
    TDecodedFrame Fields;
    THealthChecks Failed;
    // The text is shorter than a frame: its beginning, or a packet, is missing.
    bool ShortText = false;
    // The first frame after the port opened, and short: its first packets
    // came before the opening. A note, not a failed check.
    bool CutByStart = false;
    EArrivalKind ArrivalKind = EArrivalKind::Trusted;
    // The sense the frame's parity bit completes; Unknown when its shape failed.
    EObservedParity ObservedParity = EObservedParity::Unknown;
    // The frame's UTC time; empty when its shape or its time fields fail.
    std::optional<TUtcSecond> FrameUtc;
    // Arrival real time - frame UTC time - latency correction; empty unless
    // the frame's time can be trusted (it passed shape, parity, bcd and sbs).
    std::optional<int64_t> PcMinusIrigNs;
    // The figure went into the PC - IRIG mean and jitter: its time followed
    // on and its arrival was trusted.
    bool OffsetCounted = false;
    // How many figures the PC - IRIG mean and jitter rest on after this frame.
    size_t OffsetFrames = 0;
    // The offset sign under which the frame's time agrees with the PC's clock;
    // empty when the frame carries no offset or neither sign agrees.
    std::optional<EOffsetSign> OffsetSignSeen;
    // Frames that did not arrive between the previous frame and this one.
    int64_t MissingBefore = 0;
    // How far the time lies from where it should be (0 without a jump).
    int64_t JumpSeconds = 0;
    EQualityLevel Quality = EQualityLevel::Bad;

    // No check failed, not even a warning, and the frame is whole.
    bool IsGood() const { return Failed.None() && !CutByStart; }
};

struct THealthCounters {
    uint64_t Frames = 0;
    uint64_t GoodFrames = 0;
    uint64_t MissingFrames = 0;
    uint64_t CutFrames = 0;
    // By check, in EHealthCheck order.
    std::array<uint64_t, HealthCheckCount> FailedChecks{};

    uint64_t Failed(EHealthCheck check) const { return FailedChecks[static_cast<size_t>(check)]; }
    uint64_t Jumps() const { return Failed(EHealthCheck::Jump); }
    void Count(const THealthVerdict& verdict);

    friend bool operator==(const THealthCounters&, const THealthCounters&) = default;
};
