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

std::string SimulatorStream(int64_t firstUtc, int frames, const TControlFields& control,
                            const TLineFaults& faults, const TDeviceFaults& device) {
    TDeviceStream stream(control, faults, device);
    std::string bytes;
    for (int i = 0; i < frames; ++i) {
        bytes += stream.Next(firstUtc + i).Bytes;
    }
    return bytes;
}
