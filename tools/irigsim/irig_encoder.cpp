#include "tools/irigsim/irig_encoder.h"

#include <utility>

namespace {

class FrameBits {
public:
    FrameBits() : text_(kFrameTextLength, '0') {
        for (int marker = 9; marker <= kFrameTextLength; marker += 10) {
            text_[Index(marker)] = 'M';
        }
    }

    // `count` bits from `firstBit` on, least significant bit first.
    void PutBinary(int firstBit, int count, unsigned value) {
        for (int i = 0; i < count; ++i) {
            text_[Index(firstBit + i)] = ((value >> i) & 1u) != 0 ? '1' : '0';
        }
    }

    void PutFlag(int bit, bool value) { PutBinary(bit, 1, value ? 1u : 0u); }

    // One BCD digit per group; the tens group (and the hundreds group) holds fewer bits.
    void PutBcd(int unitsBit, int unitsCount, int tensBit, int tensCount, unsigned value) {
        PutBinary(unitsBit, unitsCount, value % 10);
        PutBinary(tensBit, tensCount, value / 10 % 10);
    }

    bool IsSet(int bit) const { return text_[Index(bit)] == '1'; }

    void Flip(int bit) {
        char& c = text_[Index(bit)];
        if (c != 'M') {
            c = c == '1' ? '0' : '1';
        }
    }

    int OnesUpToParity() const {
        int ones = 0;
        for (int bit = 1; bit <= 74; ++bit) {
            ones += IsSet(bit) ? 1 : 0;
        }
        return ones;
    }

    std::string Take() { return std::move(text_); }

private:
    static size_t Index(int bit) { return static_cast<size_t>(bit - 1); }

    std::string text_;
};

} // namespace

bool IsTimeFieldBit(int bit) {
    // Each field's first bit, and how many bits it holds up to the next field,
    // the unused bits between its digits left out.
    struct Field {
        int first;
        int last;
        int unused; // 0: none
    };
    static constexpr Field kFields[] = {
        {1, 8, 5}, {10, 17, 14}, {20, 26, 24}, {30, 41, 34}, {50, 58, 54}};
    for (const Field& field : kFields) {
        if (bit >= field.first && bit <= field.last && bit != field.unused && bit % 10 != 9) {
            return true;
        }
    }
    return false;
}

std::string EncodeFrame(const TUtcTime& time, const TControlFields& control,
                        const TEncodingFaults& faults) {
    FrameBits bits;
    if (faults.BadSecondsBcd) {
        bits.PutBinary(1, 4, static_cast<unsigned>(kBadBcdSecondsUnits));
        bits.PutBinary(6, 3, static_cast<unsigned>(kBadBcdSecondsTens));
    } else {
        bits.PutBcd(1, 4, 6, 3, static_cast<unsigned>(time.Second));
    }
    bits.PutBcd(10, 4, 15, 3, static_cast<unsigned>(time.Minute));
    bits.PutBcd(20, 4, 25, 2, static_cast<unsigned>(time.Hour));
    const auto day = static_cast<unsigned>(time.DayOfYear);
    bits.PutBcd(30, 4, 35, 4, day % 100);
    bits.PutBinary(40, 2, day / 100 % 10);
    // Years before year 0 (far jumps back) still give a digit pair 00..99.
    bits.PutBcd(50, 4, 55, 4, static_cast<unsigned>((time.Year % 100 + 100) % 100));

    bits.PutFlag(60, control.LeapSecondPending);
    bits.PutFlag(61, control.LeapSecond);
    bits.PutFlag(62, control.DstPending);
    bits.PutFlag(63, control.Dst);
    bits.PutFlag(64, control.OffsetNegative);
    bits.PutBinary(65, 4, static_cast<unsigned>(control.OffsetHours));
    bits.PutFlag(70, control.OffsetHalfHour);
    bits.PutBinary(71, 4, static_cast<unsigned>(control.TimeQuality));

    const int onesBeforeFlips = bits.OnesUpToParity();
    for (const int bit : faults.FlippedBits) {
        if (bit >= 1 && bit <= 74) {
            bits.Flip(bit);
        }
    }
    const int ones = faults.ParityBeforeFlips ? onesBeforeFlips : bits.OnesUpToParity();
    bits.PutFlag(75, (ones % 2 != 0) != faults.OddParity);

    bits.PutBinary(76, 3, static_cast<unsigned>(control.ContinuousTimeQuality));
    const auto secondOfDay =
        static_cast<unsigned>(time.Hour * 3600 + time.Minute * 60 + time.Second);
    bits.PutBinary(80, 9, secondOfDay);       // bits 0..8 of the seconds of the day
    bits.PutBinary(90, 8, secondOfDay >> 9u); // bits 9..16, behind marker P9
    return bits.Take();
}
