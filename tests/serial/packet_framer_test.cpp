#include "serial/packet_framer.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Packets = std::vector<std::u16string>;

// A framer set up as the device needs it (LF opens, CR closes a packet) that
// records what it delivers.
struct TRecordingFramer {
    Packets delivered;
    TPacketFramer framer{[this](const std::u16string& packet) {
        delivered.push_back(packet);
    }};

    TRecordingFramer(std::u16string_view start = u"\n", std::u16string_view stop = u"\r") {
        framer.SetStopString(stop);
        framer.SetStartString(start);
    }
    Packets Receive(std::string_view bytes) {
        delivered.clear();
        framer.ReceiveBytes(bytes);
        return delivered;
    }
};

// One read and the packets it must deliver.
struct TRead {
    std::string bytes;
    Packets packets;
};

struct TFramingCase {
    const char* name;
    std::vector<TRead> reads;
    std::u16string pendingAfter;
};

std::string Ones(size_t count) {
    return std::string(count, '1');
}
std::u16string Ones16(size_t count) {
    return std::u16string(count, u'1');
}

class FramingTest : public ::testing::TestWithParam<TFramingCase> {};

TEST_P(FramingTest, DeliversPacketsWithTheReadThatCompletesThem) {
    TRecordingFramer f;
    const TFramingCase& c = GetParam();
    for (size_t i = 0; i < c.reads.size(); ++i) {
        EXPECT_EQ(f.Receive(c.reads[i].bytes), c.reads[i].packets) << "read " << i;
    }
    EXPECT_EQ(f.framer.PendingText(), c.pendingAfter);
    EXPECT_EQ(f.framer.InPacket(), !c.pendingAfter.empty() && c.pendingAfter[0] == u'\n');
}

INSTANTIATE_TEST_SUITE_P(
    Framer, FramingTest,
    ::testing::Values(
        TFramingCase{"TextBeforeFirstLineFeedDropped", {{"xyz\r\n1\r\n0\r", {u"1", u"0"}}}, u""},
        TFramingCase{"SecondLineFeedStaysInPacket", {{"\n1\n0\r", {u"1\n0"}}}, u""},
        TFramingCase{"LineFeedThenCarriageReturnIsEmptyPacket", {{"\n\r\nM\r", {u"", u"M"}}}, u""},
        TFramingCase{"PacketSplitOverReads", {{"\n10", {}}, {"1\r", {u"101"}}}, u""},
        TFramingCase{
            "DelimitersSplitFromTheirPacket", {{"1\r\n", {}}, {"0", {}}, {"\r\n", {u"0"}}}, u"\n"},
        TFramingCase{"TextWithoutLineFeedWaits", {{"abc", {}}, {"\r", {}}}, u"abc\r"},
        TFramingCase{"AnyByteIsOneCharacter",
                     {{std::string("\n\xB0\0\xFF", 4), {}},
                      {"M\r", {std::u16string(u"\u00B0\u0000\u00FFM", 4)}}},
                     u""},
        TFramingCase{"PendingTextKeptBelowLimit", {{"\n" + Ones(1022), {}}}, u"\n" + Ones16(1022)},
        TFramingCase{"PendingTextDroppedAtLimit",
                     {{"\n" + Ones(1022), {}}, {"1", {}}, {"0\r\n5\r", {u"5"}}},
                     u""},
        TFramingCase{"TextBeforeLineFeedDroppedAtLimit", {{Ones(1023), {}}, {"0", {}}}, u""},
        TFramingCase{"LongPacketCompletedInOneReadDeliveredWhole",
                     {{"\n" + Ones(1000), {}}, {Ones(1000) + "\r\n7", {Ones16(2000)}}},
                     u"\n7"},
        TFramingCase{
            "LimitAppliesToTextLeftAfterFraming", {{"\n1\r\n" + Ones(1100), {u"1"}}}, u""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Framer, SameStreamGivesSamePacketsWhateverTheReadSizes) {
    // Delimiters of two characters, so that reads also cut through them.
    const std::string stream = "xA<<>>A<<1>2>>>>junk<<<<M>><3\r\n<<>><<" + Ones(50) + ">>zz<<tail";
    const Packets expected = {u"", u"1>2", u"<<M", u"", Ones16(50)};
    for (size_t readSize = 1; readSize <= stream.size(); ++readSize) {
        TRecordingFramer f(u"<<", u">>");
        Packets all;
        for (size_t at = 0; at < stream.size(); at += readSize) {
            for (const auto& p : f.Receive(std::string_view(stream).substr(at, readSize))) {
                all.push_back(p);
            }
        }
        EXPECT_EQ(all, expected) << "reads of " << readSize;
        EXPECT_EQ(f.framer.PendingText(), u"<<tail") << "reads of " << readSize;
        EXPECT_TRUE(f.framer.InPacket());
    }
}

TEST(Framer, WithoutStopStringEveryReadIsOnePacket) {
    TRecordingFramer f(u"", u"");
    EXPECT_EQ(f.Receive("ab\r"), Packets{u"ab\r"});
    EXPECT_EQ(f.Receive("\ncd"), Packets{u"\ncd"});
    // A start string alone does not frame either.
    f.framer.SetStartString(u"\n");
    EXPECT_EQ(f.Receive("x\ny\r"), Packets{u"x\ny\r"});
    EXPECT_EQ(f.framer.PendingText(), u"");
}

TEST(Framer, ChangedDelimiterDropsPendingTextSameValueKeepsIt) {
    TRecordingFramer f;
    f.Receive("\n12");
    f.framer.SetStopString(u"\r");
    f.framer.SetStartString(u"\n");
    EXPECT_EQ(f.framer.PendingText(), u"\n12");
    EXPECT_TRUE(f.framer.InPacket());
    EXPECT_EQ(f.Receive("3\r"), Packets{u"123"});

    f.Receive("\n45");
    f.framer.SetStopString(u"X");
    EXPECT_EQ(f.framer.PendingText(), u"");
    EXPECT_FALSE(f.framer.InPacket());
    EXPECT_EQ(f.Receive("6X\n7X"), Packets{u"7"});

    f.Receive("\n8");
    f.framer.SetStartString(u"<");
    EXPECT_EQ(f.framer.PendingText(), u"");
    EXPECT_FALSE(f.framer.InPacket());
}

TEST(Framer, HandlerThatFailsOrFeedsMoreBytesKeepsOrderOfReception) {
    Packets delivered;
    TPacketFramer* self = nullptr;
    TPacketFramer framer([&](const std::u16string& packet) {
        delivered.push_back(packet);
        if (packet == u"fail") {
            throw std::runtime_error("log not writable");
        }
        if (packet == u"feed") {
            // Bytes arriving while a packet is handled come after the packets
            // already received.
            self->ReceiveBytes("\nfed\r");
        }
    });
    self = &framer;
    framer.SetStopString(u"\r");
    framer.SetStartString(u"\n");

    framer.ReceiveBytes("\nfeed\r\n1\r");
    EXPECT_EQ(delivered, (Packets{u"feed", u"1", u"fed"}));

    delivered.clear();
    // The failure leaves after the read's other packets are delivered.
    EXPECT_THROW(framer.ReceiveBytes("\nfail\r\n2\r\nfail\r\n3"), std::runtime_error);
    EXPECT_EQ(delivered, (Packets{u"fail", u"2", u"fail"}));
    framer.ReceiveBytes("\r");
    EXPECT_EQ(delivered, (Packets{u"fail", u"2", u"fail", u"3"}));
    EXPECT_EQ(framer.PendingText(), u"");

    // A handler failing on every packet never lets the pending text grow.
    TPacketFramer failing([](const std::u16string&) { throw std::runtime_error("x"); });
    failing.SetStopString(u"\r");
    failing.SetStartString(u"\n");
    std::string read;
    for (int i = 0; i < 20; ++i) {
        read += "\nM\r";
    }
    for (int n = 0; n < 100; ++n) {
        EXPECT_THROW(failing.ReceiveBytes(read), std::runtime_error);
    }
    EXPECT_EQ(failing.PendingText(), u"");
}

} // namespace
