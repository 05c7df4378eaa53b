#include "common/text.h"
#include "decode/packet_assembler.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Records every call of the frame handler and the raw outlet, in order, and can
// be told to fail at either of them.
class AssemblerTest : public ::testing::Test {
protected:
    void Feed(const std::vector<std::u16string>& packets) {
        for (const auto& packet : packets) {
            assembler.assemble_data(packet);
        }
    }

    TPacketAssembler MakeAssembler() {
        return TPacketAssembler(
            [this](const std::u16string& frameText) {
                calls.push_back("frame:" + ToUtf8(frameText));
                if (frameFails) {
                    throw std::runtime_error("csv append failed");
                }
            },
            [this](const std::u16string& packet) {
                calls.push_back("raw:" + ToUtf8(packet));
                if (rawFails) {
                    throw std::runtime_error("raw append failed");
                }
            });
    }

    std::vector<std::string> calls;
    bool frameFails = false;
    bool rawFails = false;
    TPacketAssembler assembler = MakeAssembler();
};

TEST_F(AssemblerTest, PacketSequences) {
    const struct {
        const char* what;
        std::vector<std::u16string> packets;
        std::vector<std::string> calls;
        std::u16string frameTextAfter;
    } cases[] = {
        {"packets collect until the boundary; the frame goes out before its raw line",
         {u"0110", u"0101M", u"M"},
         {"raw:0110", "raw:0101M", "frame:01100101M", "raw:M"},
         u""},
        {"only exactly M is a boundary",
         {u"m", u"M ", u"MM", u" M", u""},
         {"raw:m", "raw:M ", "raw:MM", "raw: M", "raw:"},
         u"mM MM M"},
        {"two boundaries in a row: the second frame is empty",
         {u"1", u"M", u"M"},
         {"raw:1", "frame:1", "raw:M", "frame:", "raw:M"},
         u""},
        {"a new frame begins after the boundary",
         {u"01", u"M", u"10", u"0"},
         {"raw:01", "frame:01", "raw:M", "raw:10", "raw:0"},
         u"100"},
    };
    for (const auto& c : cases) {
        calls.clear();
        assembler = MakeAssembler();
        Feed(c.packets);
        EXPECT_EQ(calls, c.calls) << c.what;
        EXPECT_EQ(ToUtf8(assembler.FrameText()), ToUtf8(c.frameTextAfter)) << c.what;
    }
}

TEST_F(AssemblerTest, FailingFrameHandlerSkipsRawLineAndStillEmptiesFrameText) {
    Feed({u"0110"});
    frameFails = true;
    EXPECT_THROW(assembler.assemble_data(u"M"), std::runtime_error);
    EXPECT_EQ(calls, (std::vector<std::string>{"raw:0110", "frame:0110"}));
    EXPECT_TRUE(assembler.FrameText().empty());

    // The old frame's bits are not decoded again with the next frame.
    frameFails = false;
    calls.clear();
    Feed({u"1", u"M"});
    EXPECT_EQ(calls, (std::vector<std::string>{"raw:1", "frame:1", "raw:M"}));
}

TEST_F(AssemblerTest, FailingRawOutletLeavesAfterFrameTextWasUpdated) {
    rawFails = true;
    EXPECT_THROW(assembler.assemble_data(u"0110"), std::runtime_error);
    EXPECT_EQ(ToUtf8(assembler.FrameText()), "0110");

    EXPECT_THROW(assembler.assemble_data(u"M"), std::runtime_error);
    EXPECT_EQ(calls, (std::vector<std::string>{"raw:0110", "frame:0110", "raw:M"}));
    EXPECT_TRUE(assembler.FrameText().empty());
}

TEST_F(AssemblerTest, FrameTextIsBounded) {
    constexpr size_t max = TPacketAssembler::MaxFrameTextLength;
    const std::u16string big(max - 1, u'0');

    // Up to the bound everything is kept.
    Feed({big, u"1"});
    EXPECT_EQ(assembler.FrameText().size(), max);

    // One character more drops the collected text and starts with the packet.
    Feed({u"10"});
    EXPECT_EQ(ToUtf8(assembler.FrameText()), "10");
    Feed({big});
    EXPECT_EQ(assembler.FrameText(), big);

    // A packet longer than the bound on its own keeps its tail; the raw outlet
    // still gets the whole packet.
    calls.clear();
    const std::u16string huge = u"head" + std::u16string(max - 2, u'0') + u"11";
    Feed({huge});
    EXPECT_EQ(assembler.FrameText(), huge.substr(4));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].size(), std::string("raw:").size() + huge.size());
}

} // namespace
