#pragma once
// Where the carrier crosses zero at the start of one cycle, to a fraction
// of a sample. Each cycle's phase against the oscillator says where its own
// crossing lay; the crossings of the cycles around it are fitted with a line,
// weighted by each cycle's power, so that the noise of a hundred cycles
// averages out and the marks (strong) count more than the spaces.

#include "demod/carrier_cycle.h"

#include <cstdint>
#include <optional>

// The crossing that starts cycle `reference` in window set `windows`, from
// the cycles within `halfWidth` of it under the same lock; empty when the
// history no longer holds it.
std::optional<TSamplePosition> FitCrossing(const TCycleHistory& history, int64_t reference,
                                           int windows, int halfWidth);
