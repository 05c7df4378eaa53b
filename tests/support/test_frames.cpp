#include "support/test_frames.h"

#include <ctime>

std::string UtcText(int64_t utcSeconds) {
    const time_t t = static_cast<time_t>(utcSeconds);
    tm parts{};
    gmtime_r(&t, &parts);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::string SimulatorStream(int64_t firstUtc, int frames, const ControlFields& control,
                            const LineFaults& faults, const DeviceFaults& device) {
    DeviceStream stream(control, faults, device);
    std::string bytes;
    for (int i = 0; i < frames; ++i) {
        bytes += stream.Next(firstUtc + i).bytes;
    }
    return bytes;
}
