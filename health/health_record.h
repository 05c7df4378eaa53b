#pragma once
// The lines of the health log: a header and one record per frame.

#include "health/health_verdict.h"

#include <string>
#include <string_view>

// "PC Time (UTC),Frame Time (UTC),PC-IRIG (ms),TFOM,CTQ,Failed Checks,Missing Frames,
//  Arrival,PC-IRIG Frames,Offset Sign Seen,Uptime (ms)"; for frames timed by
// their on-time marks (the AM signal) a twelfth column, ",PC-IRIG (us)".
std::u16string_view HealthLogHeader(bool onTimeMarks = false);

// One record, eleven columns separated by ",":
//   PC receive time, UTC with milliseconds    2026-12-16T07:13:42.123Z
//   frame UTC time, same form                 2026-12-16T07:13:41.000Z (empty without one)
//   PC - IRIG in ms, three decimals           1123.456 (empty without a frame time)
//   TFOM and CTQ codes                        0,0
//   failed checks, names joined by ";"        parity;jump (empty for a good frame)
//   frames missing before this one            0
//   why the arrival is not trusted            first, cut, shared, late (empty when trusted)
//   figures the PC - IRIG mean rests on       60
//   the offset sign the PC's clock agrees     IEEE 1344, C37.118-2005 (empty: no offset,
//   with                                      or neither agrees)
//   the arrival on the clock that counts      912345678
//   from boot, suspends included: what
//   continuity is judged by
// and, in a log of frames timed by their on-time marks, a twelfth:
//   PC - IRIG in us, one decimal              -12.3 (empty without a frame time)
std::u16string FormatHealthRecord(const THealthVerdict& verdict, bool onTimeMarks = false);

// "1123.456", "-0.002": nanoseconds as milliseconds, rounded to the microsecond.
std::string MillisecondsText(int64_t nanoseconds);
