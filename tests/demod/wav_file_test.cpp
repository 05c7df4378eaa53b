// WAV files of 16-bit PCM: what the writer writes the reader reads back,
// channel by channel; headers other programs write are read; what is not
// 16-bit PCM is refused with the file's name; and an AM capture decodes from
// a file as it does live.

#include "am_run.h"
#include "demod/wav_file.h"
#include "support/temp_dir.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Writes the low `size` bytes, lowest first, whatever the host's byte order: 0xFFFE in 2 bytes
// gives FE FF. Higher bytes are dropped, and `size` must not exceed 4, the width of the value.
void AppendLe(std::string& bytes, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes.push_back(static_cast<char>(value >> (8 * i)));
    }
}

// The defaults make a plain mono 16-bit PCM header, so a test case names only what it changes. The
// cases use designated initializers, which must follow the order of declaration here. Tag is
// written only without Extensible, SubFormat only with it.
struct THeader {
    uint16_t Tag = 1;
    uint16_t Channels = 1;
    uint32_t Rate = 8000;
    uint16_t Bits = 16;
    bool Extensible = false;
    uint16_t SubFormat = 1;
    bool ListChunk = false; // an odd-sized chunk before the data
    bool DataChunk = true;
    uint32_t ClaimedFrames = 0; // 0: the frames written
};

// A file as other programs write them, with `frames` frames of data.
std::string WavBytes(const THeader& h, const std::vector<int16_t>& interleaved) {
    // Two 16-bit channels give 4 bytes a frame, no channels give 0. Bits changes the header alone:
    // the samples below are written as 16-bit in every case.
    const uint16_t blockAlign = static_cast<uint16_t>(h.Channels * h.Bits / 8);
    std::string fmt;
    AppendLe(fmt, h.Extensible ? 0xFFFE : h.Tag, 2);
    AppendLe(fmt, h.Channels, 2);
    AppendLe(fmt, h.Rate, 4);
    AppendLe(fmt, h.Rate * blockAlign, 4);
    AppendLe(fmt, blockAlign, 2);
    AppendLe(fmt, h.Bits, 2);
    // The extension is 22 bytes: 2 for the bits, 4 for the channel mask, 2 for the subformat and
    // 14 for the rest of its identifier. The explicit length of the literal keeps its zero bytes,
    // which would otherwise end the string at once.
    if (h.Extensible) {
        AppendLe(fmt, 22, 2);
        AppendLe(fmt, h.Bits, 2);
        AppendLe(fmt, 0x4, 4);
        AppendLe(fmt, h.SubFormat, 2);
        fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    std::string body = "WAVEfmt ";
    AppendLe(body, static_cast<uint32_t>(fmt.size()), 4);
    body += fmt;
    // The size field says 5 while 6 bytes follow, since RIFF does not count the pad byte. A reader
    // that skips only 5 looks for the next chunk one byte too early.
    if (h.ListChunk) {
        body += "LIST";
        AppendLe(body, 5, 4);
        body += std::string("INFOx\0", 6); // padded to even
    }
    if (h.DataChunk) {
        std::string data;
        for (const int16_t s : interleaved) {
            AppendLe(data, static_cast<uint16_t>(s), 2);
        }
        // Only this field carries the claim: 5000 stereo frames claim 20000 bytes even when 400
        // follow. The RIFF size below is still taken from the real body.
        const uint32_t claimed = h.ClaimedFrames != 0 ? h.ClaimedFrames * blockAlign
                                                      : static_cast<uint32_t>(data.size());
        body += "data";
        AppendLe(body, claimed, 4);
        body += data;
    }
    std::string bytes = "RIFF";
    AppendLe(bytes, static_cast<uint32_t>(body.size()), 4);
    return bytes + body;
}

// The temporary stream closes at the end of the statement, so a reader opened next finds the whole
// file. Opening truncates, which lets the cases of a test reuse one name.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<int16_t> Ramp(size_t count, int16_t step) {
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i) {
        samples[i] = static_cast<int16_t>(static_cast<int>(i) * step);
    }
    return samples;
}

TEST(WavFile, ReadsBackEachChannelOfWhatWasWritten) {
    TempDir dir;
    const auto path = dir / "three.wav";
    const size_t frames = 10'007;
    std::vector<int16_t> interleaved;
    // Each channel gets its own ramp, so a mixed-up channel or a shifted frame shows as a wrong
    // value. The third leaves the 16-bit range from i = 4682 on and wraps, which brings in both
    // signs.
    for (size_t i = 0; i < frames; ++i) {
        const auto n = static_cast<int>(i);
        interleaved.push_back(static_cast<int16_t>(n));
        interleaved.push_back(static_cast<int16_t>(-32768 + n % 65536));
        interleaved.push_back(static_cast<int16_t>(n * 7));
    }
    {
        TWavWriter writer(path, 96000, 3);
        // Two calls, of 5000 and 5007 frames, must join without a seam.
        writer.Write(std::span(interleaved).first(3 * 5000));
        writer.Write(std::span(interleaved).subspan(3 * 5000));
        writer.Close();
    }
    // The header takes 44 bytes: 12 for RIFF and WAVE, 24 for the fmt chunk, 8 for the data
    // chunk's own header.
    EXPECT_EQ(std::filesystem::file_size(path), 44 + 2 * interleaved.size());
    for (int channel = 0; channel < 3; ++channel) {
        TWavReader reader(path);
        EXPECT_EQ(reader.Format().SampleRate, 96000);
        EXPECT_EQ(reader.Format().Channels, 3);
        EXPECT_EQ(reader.Format().Frames, static_cast<int64_t>(frames));
        std::vector<int16_t> got;
        // 10007 frames make ten full blocks of 999 and one of 17, so the loop also meets a short
        // read before the 0 that ends it.
        std::vector<int16_t> block(999);
        while (const size_t n = reader.ReadChannel(channel, block)) {
            got.insert(got.end(), block.begin(), block.begin() + static_cast<long>(n));
        }
        ASSERT_EQ(got.size(), frames);
        for (size_t i = 0; i < frames; ++i) {
            ASSERT_EQ(got[i], interleaved[3 * i + static_cast<size_t>(channel)]) << i;
        }
    }
    TWavReader whole(path);
    // Room for one frame more than the file holds: the count returned must stop at the data's end.
    // The spare samples are cut off before comparing.
    std::vector<int16_t> all(interleaved.size() + 3);
    EXPECT_EQ(whole.ReadFrames(all), frames);
    all.resize(interleaved.size());
    EXPECT_EQ(all, interleaved);
    EXPECT_THROW(whole.ReadChannel(3, all), std::invalid_argument);
}

TEST(WavFile, ReadsHeadersOtherProgramsWrite) {
    TempDir dir;
    const std::vector<int16_t> stereo = Ramp(200, 3);
    struct TCase {
        const char* Name;
        THeader Header;
        int64_t Frames;
    };
    const TCase cases[] = {
        {"plain", {.Channels = 2}, 100},
        {"extensible", {.Channels = 2, .Extensible = true}, 100},
        {"chunk before the data", {.Channels = 2, .ListChunk = true}, 100},
        // A recording cut off: the data chunk claims more than the file holds.
        {"cut off", {.Channels = 2, .ClaimedFrames = 5000}, 100},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto path = dir / "in.wav";
        WriteBytes(path, WavBytes(c.Header, stereo));
        TWavReader reader(path);
        EXPECT_EQ(reader.Format().Channels, 2);
        EXPECT_EQ(reader.Format().SampleRate, 8000);
        EXPECT_EQ(reader.Format().Frames, c.Frames);
        // The buffer is larger than the channel, so a single read returns all 100 frames. The
        // right channel holds the odd samples of the ramp, from 1 * 3 up to 199 * 3.
        std::vector<int16_t> right(300);
        ASSERT_EQ(reader.ReadChannel(1, right), 100u);
        EXPECT_EQ(right[0], 3);
        EXPECT_EQ(right[99], 3 * 199);
    }
}

TEST(WavFile, RefusesWhatIsNot16BitPcm) {
    TempDir dir;
    const std::vector<int16_t> samples = Ramp(100, 1);
    struct TCase {
        const char* Name;
        std::string Bytes;
    };
    const TCase cases[] = {
        {"not RIFF", "RIFX" + WavBytes({}, samples).substr(4)},
        {"24-bit", WavBytes({.Bits = 24}, samples)},
        {"floating point", WavBytes({.Tag = 3, .Bits = 32}, samples)},
        {"extensible floating point", WavBytes({.Extensible = true, .SubFormat = 3}, samples)},
        {"no data", WavBytes({.DataChunk = false}, samples)},
        {"no channels", WavBytes({.Channels = 0}, samples)},
        {"empty", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto path = dir / "bad.wav";
        WriteBytes(path, c.Bytes);
        // Caught by hand because the message is checked too: it must name the file. An exception
        // of another type escapes and fails the test.
        try {
            TWavReader reader(path);
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("bad.wav"), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(TWavReader(dir / "missing.wav"), std::runtime_error);
    TWavWriter writer(dir / "out.wav", 8000, 2);
    // Three samples are one and a half stereo frames, and the writer takes whole frames only.
    EXPECT_THROW(writer.Write(std::span(samples).first(3)), std::runtime_error);
}

// A stereo recording with the time code on the right channel and noise on
// the left: the right channel decodes, the left gives nothing.
TEST(WavFile, AnAmCaptureDecodesFromTheChosenChannel) {
    TempDir dir;
    const auto path = dir / "capture.wav";
    const std::vector<std::string> texts = EncodedFrames(4);
    TAmSignalSettings settings{.SampleRate = 44100, .RateErrorPpm = 60.0, .StartSeconds = 0.25};
    settings.SnrDb = 25.0;
    TAmSignal signal(texts, settings);
    // The extra 4410 samples run 0.1 s past the last frame.
    const std::vector<int16_t> code =
        ToPcm16(signal.Next(static_cast<size_t>(signal.SamplesToEnd() + 4410)));
    TAmSignal noise(std::vector<std::string>(4, std::string(99, '?')), settings);
    const std::vector<int16_t> hiss = ToPcm16(noise.Next(code.size()));
    std::vector<int16_t> stereo;
    for (size_t i = 0; i < code.size(); ++i) {
        stereo.push_back(hiss[i]);
        stereo.push_back(code[i]);
    }
    TWavWriter writer(path, 44100, 2);
    writer.Write(stereo);
    // The writer stays in scope while the file is read, so it has to be closed here rather than by
    // its destructor.
    writer.Close();

    for (const int channel : {0, 1}) {
        SCOPED_TRACE(channel);
        TWavReader reader(path);
        TAmDemodulator demodulator({.SampleRate = static_cast<double>(reader.Format().SampleRate)});
        std::vector<int16_t> block(441);
        int64_t read = 0;
        while (const size_t n = reader.ReadChannel(channel, block)) {
            // Taken before `read` advances, so it is the time of the block's first sample. Both
            // channels share the clock of `signal`, including its 60 ppm rate error, while the
            // demodulator is told only the nominal rate from the header.
            const double seconds = signal.SignalSeconds(static_cast<double>(read));
            demodulator.Feed(std::span(block).first(n), FirstFrameNs + std::llround(seconds * 1e9));
            read += static_cast<int64_t>(n);
        }
        demodulator.Finish();
        const std::vector<TAmFrame> frames = demodulator.TakeFrames();
        if (channel == 0) {
            EXPECT_TRUE(frames.empty());
            continue;
        }
        // Four frames were sent, but the capture starts 0.25 s into frame 0, after its on-time
        // mark, so only frames 1 to 3 come out.
        ASSERT_EQ(frames.size(), 3u);
        for (const TAmFrame& frame : frames) {
            EXPECT_EQ(frame.State, EAmFrameState::Good);
            const std::string& sent = texts[static_cast<size_t>(FrameIndexOf(frame))];
            EXPECT_EQ(frame.Text, std::u16string(sent.begin(), sent.end()));
            EXPECT_LE(std::abs(OnTimeErrorUs(frame)), 5.0);
        }
    }
}

} // namespace
