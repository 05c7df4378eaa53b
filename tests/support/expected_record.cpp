#include "support/expected_record.h"

#include "tools/irigsim/utc_time.h"

#include <bit>
#include <cstdio>

std::string ExpectedCsvRecord(int64_t utcSeconds) {
    const TUtcTime t = UtcTimeFromSeconds(utcSeconds);
    const int year = t.Year % 100;
    int ones = 0;
    for (int digit :
         {t.Second % 10, t.Second / 10, t.Minute % 10, t.Minute / 10, t.Hour % 10, t.Hour / 10,
          t.DayOfYear % 10, t.DayOfYear / 10 % 10, t.DayOfYear / 100, year % 10, year / 10}) {
        ones += std::popcount(static_cast<unsigned>(digit));
    }
    const int secondsOfDay = t.Hour * 3600 + t.Minute * 60 + t.Second;
    char record[80];
    std::snprintf(record, sizeof record, "%.2d,%.3d,%.2d:%.2d:%.2d,0,0,0,0,0,0,0,0,%d,0,%d", year,
                  t.DayOfYear, t.Hour, t.Minute, t.Second, ones % 2, secondsOfDay);
    return record;
}
