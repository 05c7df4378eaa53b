#include "bench/pty/expected_logs.h"

#include "bench/pty/frame_records.h"
#include "bench/pty/packet_splitter.h"

ExpectedLogs ExpectedLogsFor(std::string_view stream) {
    ExpectedLogs expected;
    expected.raw.reserve(stream.size());
    PacketSplitter splitter;
    FrameRecords frames;
    std::string record;
    splitter.Feed(stream, [&](std::string_view packet) {
        if (frames.Add(packet, record)) {
            expected.records += record;
            expected.records += "\r\n";
            ++expected.Frames;
        }
        expected.raw += packet;
        expected.raw += "\r\n";
        ++expected.Packets;
    });
    return expected;
}

std::vector<std::string_view> SplitIntoFrames(std::string_view stream) {
    constexpr std::string_view Boundary = "\nM\r";
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (size_t at = stream.find(Boundary); at != std::string_view::npos;
         at = stream.find(Boundary, start)) {
        const size_t end = at + Boundary.size();
        pieces.push_back(stream.substr(start, end - start));
        start = end;
    }
    return pieces;
}
