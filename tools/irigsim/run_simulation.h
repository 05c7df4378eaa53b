#pragma once
// The simulator's main loop: frames out to the chosen output, paced or fast.

#include "tools/irigsim/command_line.h"
#include "tools/irigsim/output_sink.h"

// Returns the exit status: 0 when done or stopped, 1 on a write error.
int RunSimulation(const TSimOptions& options, TOutputSink& output);
