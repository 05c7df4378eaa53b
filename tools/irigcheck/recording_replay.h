#pragma once
// A recording of the AM time code (a WAV file of 16-bit PCM) checked as a raw
// log is: the demodulator reads its frames, and each frame text it read goes
// to the replay's decoder, CSV records and health checks as a frame the live
// program received. Frames the recording begins or ends inside are counted as
// cut and go nowhere else.

#include "tools/irigcheck/check_summary.h"
#include "tools/irigcheck/log_replay.h"

#include <filesystem>
#include <string>

// Reads the recording block by block into `replay` and returns what it was.
// `channel` counts from 1 (the left channel). Throws std::runtime_error for
// a file that is no 16-bit PCM WAV, std::invalid_argument for a channel it
// does not have.
TRecordingTally ReplayRecording(const std::filesystem::path& path, int channel, TLogReplay& replay);
