#pragma once
// The sound card's signal as the status bar shows it: the level, the
// modulation ratio and the sample-rate error in a few words, the tone that
// says when they harm the decoding, and the tooltip with the rest.

#include "app/status_colours.h"
#include "audio/audio_capture.h"
#include "core/session_settings.h"

#include <QString>
#include <optional>

// Below this the card's own noise and its 16-bit steps come close to the
// signal; above this the card cuts the peaks off.
inline constexpr double LowLevelDbfs = -40.0;
inline constexpr double ClippingLevelDbfs = -0.5;

enum class ESignalLevel { Unknown, Low, Good, Clipping };

// `level` is the mark's peak, full scale 1; 0 until one is measured.
ESignalLevel SignalLevelOf(double level);

// "-6 dBFS, 3.3:1, +12 ppm", the parts known so far; "no carrier", "card
// suspended"; "not capturing" while the card is not read (or never was).
QString SignalText(const std::optional<TAudioCaptureStatus>& audio);
// Error without a carrier; warning for a suspended card and for a level too
// low or clipping; plain otherwise.
EStatusTone SignalTone(const std::optional<TAudioCaptureStatus>& audio);
// Each figure in full, what the lock has reached, the card's format, the
// counts, and why the tone is what it is.
QString SignalToolTip(const std::optional<TAudioCaptureStatus>& audio,
                      const TAudioInputSettings& settings);
