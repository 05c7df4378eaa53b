#include "demod/element_reader.h"

#include <algorithm>
#include <cmath>

namespace {

// The votes fade by this share each element: they follow a change within a
// second or so.
constexpr double kVoteFade = 1.0 / 128.0;
// Votes are read after ten elements, and the timing taken when one bin holds
// twice as much as any other (a set half a cycle off gets a quarter).
constexpr int64_t kVotingCycles = 10 * kCyclesPerElement;
constexpr double kWinningFactor = 2.0;
// Elements summed for the first levels.
constexpr int kLearnElements = 8;
// Level and noise follow the readable elements at this rate.
constexpr double kLevelWeight = 1.0 / 32.0;
// An element is unreadable when it lies further from its nearest shape than
// noise would take it (50 times the variance over ten cycles happens about
// once in 4 million elements), plus a little for a real signal's rounded
// edges: 2 % of a mark-to-space step squared.
constexpr double kNoiseTimes = 50.0;
constexpr double kShapeTolerance = 0.02;
// After this many unreadable elements in a row the levels are learnt again
// (the signal came back at another level).
constexpr int kRelearnAfter = 50;
constexpr int kMarkCycles[] = {2, 5, 8};
constexpr char16_t kSymbols[] = {u'0', u'1', u'M'};

} // namespace

void TElementReader::Reset() {
    votes_.fill(0.0);
    votingCycles_ = 0;
    aligned_ = false;
    LearnAgain();
}

void TElementReader::LearnAgain() {
    hasLevels_ = false;
    learnt_ = 0;
    markSum_ = markSquares_ = spaceSum_ = spaceSquares_ = 0.0;
    unreadableRun_ = 0;
}

void TElementReader::Vote(const TCycleHistory& history, const TCarrierCycle& cycle) {
    const TCarrierCycle* before = history.Find(cycle.Index - 1);
    if (before == nullptr || !before->Locked || before->Lock != cycle.Lock) {
        return;
    }
    const auto bin = static_cast<size_t>(2 * (cycle.Index % kCyclesPerElement));
    for (const int windows : {kRisingWindows, kFallingWindows}) {
        const double rise = cycle.Value[windows].real() - before->Value[windows].real();
        if (rise > 0.0) {
            votes_[bin + static_cast<size_t>(windows)] += rise * rise;
        }
    }
    if (++votingCycles_ % kCyclesPerElement != 0) {
        return;
    }
    for (double& vote : votes_) {
        vote *= 1.0 - kVoteFade;
    }
    if (votingCycles_ < kVotingCycles) {
        return;
    }
    const auto best =
        static_cast<int>(std::max_element(votes_.begin(), votes_.end()) - votes_.begin());
    double runnerUp = 0.0;
    for (int i = 0; i < static_cast<int>(votes_.size()); ++i) {
        if (i != best) {
            runnerUp = std::max(runnerUp, votes_[static_cast<size_t>(i)]);
        }
    }
    const bool clear = votes_[static_cast<size_t>(best)] > kWinningFactor * runnerUp;
    if (clear && (!aligned_ || best != winner_)) {
        if (aligned_) {
            ++realignments_;
        }
        aligned_ = true;
        winner_ = best;
        LearnAgain();
    }
}

std::optional<TElement> TElementReader::OnCycle(const TCycleHistory& history,
                                                const TCarrierCycle& cycle) {
    Vote(history, cycle);
    const int64_t firstCycle = cycle.Index - (kCyclesPerElement - 1);
    if (!aligned_ || firstCycle < 0 || firstCycle % kCyclesPerElement != winner_ / 2) {
        return std::nullopt;
    }
    std::array<double, 10> amplitudes{};
    for (int64_t i = 0; i < kCyclesPerElement; ++i) {
        const TCarrierCycle* c = history.Find(firstCycle + i);
        if (c == nullptr || !c->Locked || c->Lock != cycle.Lock) {
            return std::nullopt;
        }
        amplitudes[static_cast<size_t>(i)] = c->Value[Windows()].real();
    }
    if (!hasLevels_) {
        Learn(amplitudes);
        return std::nullopt;
    }
    return Read(amplitudes, firstCycle);
}

void TElementReader::Learn(const std::array<double, 10>& amplitudes) {
    for (const double a : {amplitudes[0], amplitudes[1]}) {
        markSum_ += a;
        markSquares_ += a * a;
    }
    for (const double a : {amplitudes[8], amplitudes[9]}) {
        spaceSum_ += a;
        spaceSquares_ += a * a;
    }
    if (++learnt_ < kLearnElements) {
        return;
    }
    const double n = 2.0 * kLearnElements;
    const double mark = markSum_ / n;
    const double space = spaceSum_ / n;
    const double variance =
        (markSquares_ - n * mark * mark + spaceSquares_ - n * space * space) / (2.0 * n - 2.0);
    LearnAgain();
    // The mark must stand clear of the space by six standard errors of the
    // two means, or this was noise or a plain tone, not a time code.
    const double standardError = std::sqrt(std::max(variance, 0.0) * 2.0 / n);
    if (mark > 0.0 && mark - space > 6.0 * standardError) {
        hasLevels_ = true;
        mark_ = mark;
        space_ = space;
        noise_ = std::max(variance, 0.0);
    }
}

TElement TElementReader::Read(const std::array<double, 10>& amplitudes, int64_t firstCycle) {
    // The distance to each shape: all cycles from the space, less what the
    // shape's mark cycles take back.
    double fromSpace = 0.0;
    std::array<double, 10> gain{};
    for (size_t i = 0; i < amplitudes.size(); ++i) {
        const double toSpace = amplitudes[i] - space_;
        const double toMark = amplitudes[i] - mark_;
        fromSpace += toSpace * toSpace;
        gain[i] = toSpace * toSpace - toMark * toMark;
    }
    size_t best = 0;
    double bestDistance = 0.0;
    for (size_t s = 0; s < 3; ++s) {
        double distance = fromSpace;
        for (int i = 0; i < kMarkCycles[s]; ++i) {
            distance -= gain[static_cast<size_t>(i)];
        }
        if (s == 0 || distance < bestDistance) {
            best = s;
            bestDistance = distance;
        }
    }
    const double step = mark_ - space_;
    const double limit = kNoiseTimes * noise_ + kShapeTolerance * step * step;
    if (bestDistance > limit) {
        if (++unreadableRun_ >= kRelearnAfter) {
            LearnAgain();
        }
        return {firstCycle, u'?'};
    }
    unreadableRun_ = 0;
    const int markCycles = kMarkCycles[best];
    double markMean = 0.0;
    double spaceMean = 0.0;
    for (int i = 0; i < 10; ++i) {
        (i < markCycles ? markMean : spaceMean) += amplitudes[static_cast<size_t>(i)];
    }
    mark_ += (markMean / markCycles - mark_) * kLevelWeight;
    space_ += (spaceMean / (10 - markCycles) - space_) * kLevelWeight;
    noise_ += (bestDistance / 10.0 - noise_) * kLevelWeight;
    return {firstCycle, kSymbols[best]};
}
