#pragma once
// How long a reader takes from its start until its first record is on disk.
// The line carries the device stream before the reader starts and goes on
// carrying it, as fast as it is taken, so that the reader has a record to
// write the moment it can read: what is timed is the reader's own start.

#include "bench/pty/stream_readers.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct StartResult {
    std::string failure;         // empty when every start wrote a record
    std::vector<double> seconds; // from the start of the process, one a start
};

// `starts` starts, each on a fresh line and in a folder of its own.
StartResult MeasureStart(const StreamReader& reader, std::string_view stream,
                         const std::filesystem::path& folder, int starts);
