#include "support/expected_record.h"

#include "tools/irigsim/utc_time.h"

#include <bit>
#include <cstdio>

std::string ExpectedCsvRecord(int64_t utcSeconds) {
    const UtcTime t = UtcTimeFromSeconds(utcSeconds);
    const int year = t.year % 100;
    int ones = 0;
    for (int digit :
         {t.second % 10, t.second / 10, t.minute % 10, t.minute / 10, t.hour % 10, t.hour / 10,
          t.dayOfYear % 10, t.dayOfYear / 10 % 10, t.dayOfYear / 100, year % 10, year / 10}) {
        ones += std::popcount(static_cast<unsigned>(digit));
    }
    const int secondsOfDay = t.hour * 3600 + t.minute * 60 + t.second;
    char record[80];
    std::snprintf(record, sizeof record, "%.2d,%.3d,%.2d:%.2d:%.2d,0,0,0,0,0,0,0,0,%d,0,%d", year,
                  t.dayOfYear, t.hour, t.minute, t.second, ones % 2, secondsOfDay);
    return record;
}
