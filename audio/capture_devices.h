#pragma once
// The ALSA capture devices this machine names, for a user to choose from:
// the PCMs of ALSA's configuration and hints (hw:, plughw:, default, the
// sound servers' plugins), without those that only play.

#include <string>
#include <vector>

struct TCaptureDevice {
    std::string Name;        // as Audio Device takes it: "hw:CARD=PCH,DEV=0", "default"
    std::string Description; // ALSA's, its lines joined by a space; may be empty
};

// In ALSA's order; empty when ALSA names none or cannot be asked.
std::vector<TCaptureDevice> CaptureDevices();
