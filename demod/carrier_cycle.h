#pragma once
// One carrier cycle as the carrier tracker measured it, and the last few
// hundred of them.

#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>

// A place between samples: Whole + Fraction, counted from the first sample
// fed. Whole keeps the count exact over any run; Fraction stays within a
// sample or two of it.
struct TSamplePosition {
    int64_t Whole = 0;
    double Fraction = 0.0;

    // Samples from `origin` to here.
    double Since(const TSamplePosition& origin) const {
        return static_cast<double>(Whole - origin.Whole) + (Fraction - origin.Fraction);
    }
    TSamplePosition Plus(double samples) const {
        const double sum = Fraction + samples;
        const double whole = std::floor(sum);
        return {Whole + static_cast<int64_t>(whole), sum - whole};
    }
    double Value() const { return static_cast<double>(Whole) + Fraction; }
};

// The two ways the one-cycle windows can sit: starting where the tracker's
// oscillator rises through zero, or half a cycle later where it falls. The
// oscillator follows the received carrier, so the amplitude steps at the
// rising crossings of a signal of normal polarity, at the falling ones of an
// inverted one.
// The carrier's nominal frequency, and its cycles to one 10 ms element.
inline constexpr double kCarrierHz = 1000.0;
inline constexpr int64_t kCyclesPerElement = 10;

inline constexpr int kRisingWindows = 0;
inline constexpr int kFallingWindows = 1;

struct TCarrierCycle {
    int64_t Index = 0; // counts the oscillator's cycles from the first sample on
    // Locked to the carrier, and settled since the lock was taken.
    bool Locked = false;
    int64_t Lock = 0; // which lock: the count goes up each time the carrier is found again
    // Per window: the carrier's amplitude (full scale 1) and its phase against
    // the oscillator (0 when the lock is exact), from a one-cycle DFT.
    std::array<std::complex<double>, 2> Value{};
    std::array<TSamplePosition, 2> Start{}; // where each window begins
    double Rate = 0.0;                      // the oscillator's cycles per sample
};

// The most recent cycles, looked up by index.
class TCycleHistory {
public:
    static constexpr size_t Capacity = 256;

    void Push(const TCarrierCycle& cycle) {
        cycles_[static_cast<size_t>(cycle.Index) % Capacity] = cycle;
        held_[static_cast<size_t>(cycle.Index) % Capacity] = true;
    }
    // The cycle of that index, when it is still held.
    const TCarrierCycle* Find(int64_t index) const {
        if (index < 0) {
            return nullptr;
        }
        const size_t slot = static_cast<size_t>(index) % Capacity;
        return held_[slot] && cycles_[slot].Index == index ? &cycles_[slot] : nullptr;
    }

private:
    std::array<TCarrierCycle, Capacity> cycles_{};
    std::array<bool, Capacity> held_{};
};
