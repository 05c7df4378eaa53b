#pragma once
// The CSV record that the simulator's frame for a UTC time must give, worked
// out from the time alone: the IEEE 1344 fields are all zero, and the parity
// bit makes the number of one bits in bits 1 to 75 even, so it is the parity
// of the BCD digits' one bits.

#include <cstdint>
#include <string>

std::string ExpectedCsvRecord(int64_t utcSeconds);
