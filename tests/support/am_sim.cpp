#include "support/am_sim.h"

#include "demod/wav_file.h"
#include "support/simulator_on_pty.h"
#include "support/test_files.h"
#include "tools/irigsim/am_stream.h"
#include "tools/irigsim/utc_time.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace fs = std::filesystem;

std::vector<std::string> TAmSim::Command(const fs::path& wav) const {
    std::vector<std::string> command{SimulatorProgram(),
                                     "--am",
                                     wav.string(),
                                     "--frames",
                                     std::to_string(Frames),
                                     "--start",
                                     kAmStart,
                                     "--offset",
                                     "+5",
                                     "--quality",
                                     "2",
                                     "--ctq",
                                     "1",
                                     "--lead",
                                     std::to_string(LeadSeconds),
                                     "--sample-rate",
                                     std::to_string(SampleRate),
                                     "--ppm",
                                     std::to_string(Ppm)};
    command.insert(command.end(), Options.begin(), Options.end());
    return command;
}

double TAmSim::Lead() const {
    return LeadSeconds + (Faults.LeadingGarbage ? kGarbageLeadSeconds : 0.0);
}

int TAmSim::FrameIndex(const TAmFrame& frame) const {
    return static_cast<int>(std::lround(frame.OnTimeSample / TrueRate() - Lead()));
}

std::map<int, std::string> TAmSim::SentTexts() const {
    const int64_t first = ParseUtcTimestamp(kAmStart).value_or(0);
    std::map<int, std::string> texts;
    TDeviceStream before(kAmControl, {}, TDeviceFaults{.LocalTime = Device.LocalTime});
    for (int i = -static_cast<int>(std::floor(Lead())); i < 0; ++i) {
        texts[i] = before.Next(first + i).FrameText;
    }
    TDeviceStream run(kAmControl, Faults, Device);
    for (int i = 0; i < Frames; ++i) {
        const TSentFrame frame = run.Next(first + i);
        if (frame.Sent) {
            texts[i] = frame.FrameText;
        }
    }
    return texts;
}

int64_t WriteRaw(const fs::path& wav, const fs::path& raw, int64_t silenceFrames) {
    TWavReader reader(wav);
    const int channels = reader.Format().Channels;
    std::vector<int16_t> samples(static_cast<size_t>(reader.Format().Frames * channels));
    const size_t frames = reader.ReadFrames(samples);
    samples.resize(frames * static_cast<size_t>(channels));
    samples.resize(samples.size() + static_cast<size_t>(silenceFrames * channels), 0);
    std::string bytes;
    bytes.reserve(samples.size() * 2);
    for (const int16_t sample : samples) {
        bytes.push_back(static_cast<char>(static_cast<uint16_t>(sample) & 0xFF));
        bytes.push_back(static_cast<char>(static_cast<uint16_t>(sample) >> 8));
    }
    WriteFile(raw, bytes);
    return static_cast<int64_t>(frames);
}

TAlsaFileDevice::TAlsaFileDevice(const fs::path& folder, const fs::path& input,
                                 const fs::path& output) {
    const fs::path config = folder / "asound.conf";
    WriteFile(config, std::string("pcm.") + Name + " {\n" +
                          "    type file\n"
                          "    slave.pcm { type null }\n"
                          "    file \"" +
                          output.string() + "\"\n" + "    infile \"" + input.string() + "\"\n" +
                          "    format raw\n"
                          "}\n");
    if (setenv("ALSA_CONFIG_PATH", config.c_str(), 1) != 0) {
        throw std::runtime_error("cannot set ALSA_CONFIG_PATH");
    }
}

TAlsaFileDevice::~TAlsaFileDevice() {
    unsetenv("ALSA_CONFIG_PATH");
}
