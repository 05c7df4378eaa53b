// The whole receiving chain against the device simulator: irigsim sends on a
// pseudo-terminal, the port reads, the framer cuts packets, the assembler
// collects frames, and both logs are written into a temporary folder.

#include "decode/decoded_frame.h"
#include "decode/frame_output.h"
#include "decode/packet_assembler.h"
#include "event_wait.h"
#include "logs/append_log_line.h"
#include "serial/com_port.h"
#include "serial/packet_framer.h"
#include "support/expected_record.h"
#include "support/simulator_on_pty.h"
#include "support/temp_dir.h"
#include "support/test_files.h"
#include "support/test_frames.h"
#include "tools/irigsim/device_stream.h"

#include <QString>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace std::chrono_literals;

namespace {

std::u16string U16(const std::string& text) {
    return QString::fromStdString(text).toStdU16String();
}

TEST(EndToEnd, SimulatedDeviceFramesReachBothLogsExactly) {
    constexpr int frames = 90;

    TempDir dir;
    const std::u16string csvLog = U16((dir / "irig.csv").string());
    const std::u16string rawLog = U16((dir / "irig.txt").string());

    TPacketAssembler assembler(
        [&](const std::u16string& frameText) {
            AppendLogLine(csvLog, CsvHeader, FormatCsvRecord(DecodeFrame(frameText)));
        },
        [&](const std::u16string& packet) { AppendLogLine(rawLog, std::nullopt, packet); });
    TPacketFramer framer([&](const std::u16string& packet) { assembler.assemble_data(packet); });
    framer.SetStopString(u"\r");
    framer.SetStartString(u"\n");

    TComPort port;
    std::string received;
    int faultCloses = 0;
    port.OnBytes = [&](std::string_view bytes) {
        received += bytes;
        framer.ReceiveBytes(bytes);
    };
    port.OnClosedByFault = [&](const TPortProblem&) {
        ++faultCloses;
    };

    // Line faults that the chain must get through: noise before the first
    // packet, NUL and 0xB0 bytes inside packets, empty packets.
    SimulatorOnPty irigsim(dir / "irig-tty",
                           {"--frames", std::to_string(frames), "--start", UtcText(FirstFrameUtc),
                            "--fast", "--garbage", "--nul", "--high-byte", "--empty-packet"});

    port.SetPort(U16(irigsim.Link().string()));
    port.Open();
    // irigsim ends once everything is read and then hangs up the line, which
    // closes the port.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !port.Connected(); }, 60s));
    EXPECT_EQ(irigsim.Wait(), 0);
    EXPECT_EQ(faultCloses, 1);

    // What was sent, as the simulator's own model of the device computes it.
    TLineFaults faults;
    faults.LeadingGarbage = true;
    faults.NulBytes = true;
    faults.HighBytes = true;
    faults.EmptyPacket = true;
    TDeviceStream stream(TControlFields{}, faults);
    std::string sent;
    std::string expectedRaw;
    std::string expectedCsv =
        "Year,Day,Time,LSP,LS,DSP,DST,TZS,TZOffset,TZ30M,TFOM,Parity,CTQ,SBS\r\n";
    bool sentNul = false;
    bool sentHighByte = false;
    bool sentEmptyPacket = false;
    for (int i = 0; i < frames; ++i) {
        const TSentFrame frame = stream.Next(FirstFrameUtc + i);
        sent += frame.Bytes;
        for (const std::string& packet : frame.Packets) {
            expectedRaw += packet + "\r\n";
            sentNul = sentNul || packet.find('\0') != std::string::npos;
            sentHighByte = sentHighByte || packet.find('\xB0') != std::string::npos;
            sentEmptyPacket = sentEmptyPacket || packet.empty();
        }
        expectedCsv += ExpectedCsvRecord(FirstFrameUtc + i) + "\r\n";
    }
    ASSERT_TRUE(sentNul && sentHighByte && sentEmptyPacket);

    EXPECT_EQ(received, sent) << "the line lost or changed bytes";
    EXPECT_EQ(ReadFile(dir / "irig.txt"), expectedRaw);
    EXPECT_EQ(ReadFile(dir / "irig.csv"), expectedCsv);
    // The year end is among the frames.
    EXPECT_NE(expectedCsv.find("\r\n24,366,23:59:59,"), std::string::npos);
    EXPECT_NE(expectedCsv.find("\r\n25,001,00:00:00,"), std::string::npos);
}

} // namespace
