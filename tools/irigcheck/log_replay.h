#pragma once
// Plays raw logs back through the receiving chain of the live program: each
// line is framed as the packet it was, the packets are assembled into frames,
// every frame is decoded into its CSV record and judged by the clock health
// checks, with the arrival times the health log beside each raw log keeps, or
// else the frames' own times. A raw log of an audio input holds a frame a
// line: each goes to the decoder and the checks as it is.

#include "decode/packet_assembler.h"
#include "health/health_monitor.h"
#include "serial/packet_framer.h"
#include "tools/irigcheck/check_summary.h"
#include "tools/irigcheck/command_line.h"
#include "tools/irigcheck/offline_arrival.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class TLogReplay {
public:
    // Receives the CSV record of every frame, in order.
    using RecordOutlet = std::function<void(const std::u16string& record)>;

    // `overlapMinutes`: the Log Overlap the logs were written with; a raw log
    // covers at most an hour and that much.
    explicit TLogReplay(const THealthSettings& settings = {}, RecordOutlet onRecord = {},
                        int overlapMinutes = DefaultOverlapMinutes());

    // The logs follow one another as one stream: a frame may begin in one
    // file and end in the next, as it does when the live program rotates its
    // logs in the middle of a frame.
    // `name` is the raw log's path: its health log is looked for beside it.
    // A change of `input` from the file before starts a new run, as the live
    // program opened the other input.
    void BeginFile(std::string name, ERawLogInput input = ERawLogInput::Serial);
    // One line of the current file, without its CR LF.
    void Line(std::string_view bytes);
    // In a raw log of an audio input, a last line shorter than a frame that
    // the health log holds no record for (or that has no health log) is the
    // frame the capture stopping cut: the live program kept its text only,
    // and the next frame begins a new run.
    void EndFile(bool lastLineUnended);

    // A recording instead of raw logs: its frames come as texts the
    // demodulator read, each straight to the decoder as a frame the
    // assembler completed, with where its on-time mark lies in the recording.
    void BeginRecording(std::string name);
    void ReceivedFrame(const std::u16string& frameText, double atSeconds);
    void EndRecording();

    // Complete after each EndFile.
    const TCheckSummary& Summary() const { return summary_; }

private:
    // Where a frame stands and what it carries: all a TFrameRef is made of,
    // kept as plain values. Most frames are never shown, so their texts are
    // made only for the frames a finding names (see Ref).
    struct TFramePlace {
        uint64_t Frame = 0;
        size_t File = 0;
        uint64_t Line = 0;
        std::optional<TUtcSecond> Utc;
        TDecodedFrame Fields;
        std::optional<double> AtSeconds;
    };

    void OnFrame(const std::u16string& frameText);
    void AudioLine(std::string_view bytes);
    // The audio line held back until it is known whether it is the last.
    void ReceivePendingLine();
    void OnPacket(const std::u16string& packet);
    TFramePlace Here(const TDecodedFrame& fields, const std::optional<TUtcSecond>& utc) const;
    // `measured`: the frame's arrival came from a health log; `reference`:
    // its time is what the next frame is compared with.
    void Tally(const THealthVerdict& verdict, const TFramePlace& here, bool measured,
               bool reference);
    static TFrameRef Ref(const TFramePlace& place);
    // The first and last frames kept as places go into the summary.
    void CompleteSummary();

    THealthSettings settings_;
    RecordOutlet onRecord_;
    TPacketFramer framer_;
    TPacketAssembler assembler_;
    THealthMonitor monitor_;
    TOfflineArrivals arrivals_;
    TCheckSummary summary_;
    std::string wire_;
    std::u16string packet_;
    std::optional<double> atSeconds_;   // of the recording's frame being checked
    std::optional<uint64_t> audioLine_; // of the audio frame being checked
    // A line of an audio input shorter than a frame, and where it is.
    std::optional<std::u16string> pendingLine_;
    uint64_t pendingLineNumber_ = 0;
    std::optional<TFramePlace> firstTimed_;
    std::optional<TFramePlace> lastTimed_;
    std::optional<TFramePlace> lastReference_;
    std::optional<TFramePlace> firstCut_;
    struct TCheckPlaces {
        std::optional<TFramePlace> First;
        std::optional<TFramePlace> Last;
    };
    std::array<TCheckPlaces, HealthCheckCount> checkPlaces_{};
};
