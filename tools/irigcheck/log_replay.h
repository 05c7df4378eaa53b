#pragma once
// Plays raw logs back through the receiving chain of the live program: each
// line is framed as the packet it was, the packets are assembled into frames,
// every frame is decoded into its CSV record and judged by the clock health
// checks, with the arrival times the health log beside each raw log keeps, or
// else the frames' own times.

#include "app/serial/packet_framer.h"
#include "decode/packet_assembler.h"
#include "health/health_monitor.h"
#include "tools/irigcheck/check_summary.h"
#include "tools/irigcheck/offline_arrival.h"

#include <functional>
#include <string>
#include <string_view>

class TLogReplay {
public:
    // Receives the CSV record of every frame, in order.
    using RecordOutlet = std::function<void(const std::u16string& record)>;

    explicit TLogReplay(const THealthSettings& settings = {}, RecordOutlet onRecord = {},
                        int overlapMinutes = DefaultOverlapMinutes);

    // The logs follow one another as one stream: a frame may begin in one
    // file and end in the next, as it does when the live program rotates its
    // logs in the middle of a frame.
    // `name` is the raw log's path: its health log is looked for beside it.
    void BeginFile(std::string name);
    // One line of the current file, without its CR LF.
    void Line(std::string_view bytes);
    void EndFile(bool lastLineUnended);

    const TCheckSummary& Summary() const { return summary_; }

private:
    void OnFrame(const std::u16string& frameText);
    void OnPacket(const std::u16string& packet);
    TFrameRef Here(const TDecodedFrame& fields, const std::optional<TUtcSecond>& utc) const;
    void Tally(const THealthVerdict& verdict, const TFrameRef& here);

    THealthSettings settings_;
    RecordOutlet onRecord_;
    TPacketFramer framer_;
    TPacketAssembler assembler_;
    THealthMonitor monitor_;
    TOfflineArrivals arrivals_;
    TCheckSummary summary_;
    std::string wire_;
};
