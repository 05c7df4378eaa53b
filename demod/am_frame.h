#pragma once
// What the AM demodulator reports: each frame it read, cut or could not read
// cleanly, and the state of the signal. Data only; each front end words it.

#include <cstdint>
#include <string>

enum class EAmFrameState : uint8_t {
    Good,   // 99 elements, each readable, the markers at bits 9, 19, ... 99
    Faulty, // 99 elements, but not all of them right (see the fault)
    Cut,    // the frame ended before its bit 99 (see the fault)
};

enum class EAmFault : uint8_t {
    None,
    Unreadable,      // an element fits none of the three shapes: a dropout, noise, distortion
    MisplacedMarker, // a marker where a bit belongs, or a bit where a marker belongs
    CarrierLost,     // the carrier (or its element timing) went away
    NewFrame,        // two adjacent markers began a frame early
    Realigned,       // the element timing or the polarity was found anew
    CaptureGap,      // the capture times jumped: samples were lost
    EndOfSignal,     // the samples ended
};

struct TAmFrame {
    // Bits 1 to 99 of "0", "1" and "M", as the serial path hands a frame text
    // to the decoder. A faulty frame has "?" where an element was
    // unreadable; a cut frame holds the bits read before the cut.
    std::u16string Text;
    EAmFrameState State = EAmFrameState::Good;
    EAmFault Fault = EAmFault::None;
    // For an unreadable element or a misplaced marker: the first bit at
    // fault, 0 being the reference marker.
    int FaultBit = 0;
    // The on-time mark, the leading edge of the reference marker, at the
    // carrier's zero crossing: the capture clock's time, and the position in
    // samples counted from the first sample fed.
    bool HasOnTime = false;
    int64_t OnTimeNs = 0;
    double OnTimeSample = 0.0;
};

enum class EAmLock : uint8_t {
    NoCarrier, // no 1 kHz carrier found
    Carrier,   // locked to the carrier; the elements' timing and levels are not yet known
    Elements,  // elements being read, no frame yet
    Frames,    // reading frames
};

struct TAmSignalStatus {
    EAmLock Lock = EAmLock::NoCarrier;
    double Level = 0.0;           // peak amplitude of the mark, full scale 1
    double ModulationRatio = 0.0; // mark amplitude over space amplitude; 0 until known
    double SnrDb = 0.0;           // mark power over the noise across the band; 0 until known
    bool Inverted = false;        // the amplitude steps where the received carrier falls
    double CarrierHz = 0.0;       // the carrier's frequency by the card's nominal rate
    // The sound card's sample rate error: positive when it takes more samples a
    // second than it says. Measured against the frames' on-time marks once two
    // good frames came, from the carrier's frequency before.
    double SampleRateErrorPpm = 0.0;
    bool SampleRateErrorFromFrames = false;
    int64_t GoodFrames = 0;
    int64_t FaultyFrames = 0;
    int64_t CutFrames = 0;
    int64_t UnreadableElements = 0;
    int64_t CaptureGaps = 0;
};
