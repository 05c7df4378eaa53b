#pragma once
// What can go wrong with a sound card, as data: the kind, which the front ends
// word, and the errno-like code ALSA gave, for the details.

#include <cstdint>

enum class EAudioError : uint8_t {
    None,
    NoDevice,     // no PCM of that name, or no such card (ENOENT, ENXIO, ENODEV at open)
    Busy,         // another program holds the device (EBUSY)
    Unsupported,  // it refuses 16-bit samples, the rate or the channels (EINVAL)
    Overrun,      // the reader fell behind and samples were lost (EPIPE); recovered
    Suspended,    // the system suspended the device (ESTRPIPE); resumed when it can be
    Disconnected, // the device went away while capturing (ENODEV, e.g. a USB card unplugged)
    Failed,       // any other error
};

struct TAudioError {
    EAudioError Kind = EAudioError::None;
    int Errno = 0; // positive, as errno; 0 with None

    explicit operator bool() const { return Kind != EAudioError::None; }
    bool operator==(const TAudioError&) const = default;
};
