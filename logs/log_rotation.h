#pragma once
// When the log names change: at each moment the log clock reads second :00 of
// the Log Start Minute. The moments are ordered by real time (the reading less
// its UTC offset), not by the clock's fields, so that a local hour read twice
// in autumn does not send the logs back to an earlier hour's name, and an hour
// skipped in spring does not rotate at the skip.

#include "logs/log_naming.h"

#include <optional>
#include <string_view>

class TLogRotation {
public:
    // The names were made from this reading; the next moment after it renames.
    void NamesMade(const TLogTime& reading);

    // The reading the logs are to be named after when a rotation moment has
    // come since the reading before (the names' or the last call's): `now` at
    // the moment itself, else the moment as the clock read it (a busy or
    // suspended machine missed it). A clock set back before the names' moment renames
    // too. Empty otherwise, and always when LogStartMinute is no minute of the
    // hour ("00" to "59"): such logs never rotate.
    std::optional<TLogTime> Due(std::u16string_view LogStartMinute, const TLogTime& now);

private:
    std::optional<TLogTime> last_;
};
