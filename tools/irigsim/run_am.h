#pragma once
// The AM IRIG-B outputs: a WAV file (--am), written as fast as it can be, and
// a sound card (--am-device), played at its pace with the first frame's
// on-time mark on a second of the system clock.

#include "tools/irigsim/command_line.h"

int RunAmFile(const TSimOptions& options);
int RunAmDevice(const TSimOptions& options);
