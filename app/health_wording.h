#pragma once
// The sentences of the status bar, the fields' tooltips and the health trend:
// the clock's health as the session measures it, in words.

#include "core/monitor_session.h"
#include "decode/frame_output.h"

#include <QString>
#include <cstdint>
#include <optional>

// What a field of the frame means, for its caption's tooltip.
QString FieldMeaning(EValueLabel field);

// "ttyUSB0 open", "ttyUSB0 closed", "ttyUSB0 closed: the device was removed".
QString PortStateText(const TPortStatus& status);

// "last frame 3 s ago"; "no frame yet" before the first.
QString FrameAgeText(std::optional<int64_t> ageNs);
// What the age's colours tell: old values past `staleAfterNs`, a silent line
// past SilenceAfterNs.
QString FrameAgeToolTip(int64_t staleAfterNs);

// The time quality in words ("locked", "within 1 ms") and its tooltip, which
// gives both quality codes and the mark they earn.
QString QualityText(const THealthVerdict& verdict);
QString QualityToolTip(const THealthVerdict& verdict);

// "PC − IRIG +1003.2 ms ± 1.1 ms (MAD 0.8 ms, 58 frames)"; "PC − IRIG: no
// trusted frame yet" before the first figure. The tooltip tells which frames
// are left out and what the MAD is. With the sound card's on-time marks the
// figures are microseconds up to 10 ms: "PC − IRIG +23.4 µs ± 0.6 µs (...)".
QString OffsetText(const TOffsetSummary& offsets, EInput input = EInput::Serial);
QString OffsetToolTip(const TOffsetSummary& offsets, int32_t latencyCorrectionMs);
// The same for the sound card's on-time marks, with the card's correction.
QString OnTimeOffsetToolTip(const TOffsetSummary& offsets, int32_t audioLatencyCorrectionUs);

// "3600 frames, 0 missing, 2 failed" since start; the tooltip adds the
// current hour and each check.
QString CountersText(const THealthCounters& sinceStart);
QString CountersToolTip(const THealthCounters& sinceStart, const THealthCounters& thisHour);

// "device parity: odd" and a sentence for its tooltip, when the frames
// complete the other sense than the one set; empty when they agree, when the
// check is off or when the sense could not be told.
QString ParityMismatchText(EParitySense configured, EObservedParity observed);
QString ParityMismatchToolTip(EParitySense configured, EObservedParity observed);

// "device offset sign: C37.118-2005" and a sentence for its tooltip, when
// only the other sign than the one set makes the frames agree with the PC's
// clock; empty when they agree under the one set or it could not be told.
QString OffsetSignMismatchText(EOffsetSign configured, std::optional<EOffsetSign> seen);
QString OffsetSignMismatchToolTip(EOffsetSign configured, std::optional<EOffsetSign> seen);

// "Failed checks: parity, straight binary seconds" for a marked value label.
QString FailedChecksText(const THealthChecks& failed);

// The health trend window: "3600 frames in the last hour"; "No frames yet".
QString TrendSummaryText(size_t frames);
QString TrendSaveFailedText(const QString& path);
