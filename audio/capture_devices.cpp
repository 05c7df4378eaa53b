/*
 * Turns ALSA's PCM name hints into a list of names and one-line descriptions, leaving out those
 * that only play, have no name or are the null device.
 */
#include "audio/capture_devices.h"

#include <alsa/asoundlib.h>
#include <cstdlib>
#include <memory>

namespace {

// A hint's field, freed as ALSA asks; empty when it has none.
std::string Hint(const void* hint, const char* field) {
    // ALSA allocates the string, or returns null for a missing field; the holder frees it even if
    // the copy throws.
    const std::unique_ptr<char, decltype(&std::free)> value(snd_device_name_get_hint(hint, field),
                                                            &std::free);
    return value ? std::string(value.get()) : std::string();
}

} // namespace

std::vector<TCaptureDevice> CaptureDevices() {
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0 || hints == nullptr) {
        return {};
    }
    std::vector<TCaptureDevice> devices;
    // The list ends with a null pointer.
    for (void** hint = hints; *hint != nullptr; ++hint) {
        // No direction given: the PCM both plays and captures.
        if (Hint(*hint, "IOID") == "Output") {
            continue;
        }
        TCaptureDevice device{Hint(*hint, "NAME"), Hint(*hint, "DESC")};
        if (device.Name.empty() || device.Name == "null") {
            continue;
        }
        for (char& c : device.Description) {
            if (c == '\n') {
                c = ' ';
            }
        }
        devices.push_back(std::move(device));
    }
    // The devices hold their own copies of the strings, so the hints can go.
    snd_device_name_free_hint(hints);
    return devices;
}
