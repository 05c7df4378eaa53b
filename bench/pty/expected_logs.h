#pragma once
// What a reader must leave behind for a device stream: the raw log's lines and
// the CSV log's records, worked out from the stream itself.

#include <string>
#include <string_view>
#include <vector>

struct ExpectedLogs {
    std::string raw;     // every packet, CR LF ended
    std::string records; // one CSV record per frame, CR LF ended, no header
    size_t Packets = 0;
    size_t Frames = 0;
};

ExpectedLogs ExpectedLogsFor(std::string_view stream);

// The stream cut after every boundary packet: one piece per frame, as the device
// sends them a second apart. A tail without a boundary is left out.
std::vector<std::string_view> SplitIntoFrames(std::string_view stream);
