#include "demod/on_time_fit.h"

#include <cmath>
#include <numbers>

namespace {

// A cycle whose crossing lies this far (in cycles) off the first line is
// taken for a dropout or a burst and left out of the second.
constexpr double kOutlierCycles = 0.125;

struct TLine {
    double Sw = 0.0;
    double Swx = 0.0;
    double Swxx = 0.0;
    double Swy = 0.0;
    double Swxy = 0.0;

    void Add(double x, double y, double w) {
        Sw += w;
        Swx += w * x;
        Swxx += w * x * x;
        Swy += w * y;
        Swxy += w * x * y;
    }
    // The line's value at x = 0; a weighted mean when the slope cannot be fitted.
    std::optional<double> AtZero() const {
        if (Sw <= 0.0) {
            return std::nullopt;
        }
        const double det = Sw * Swxx - Swx * Swx;
        if (det <= 1e-12 * Sw * Sw) {
            return Swy / Sw;
        }
        return (Swxx * Swy - Swx * Swxy) / det;
    }
    double Slope() const {
        const double det = Sw * Swxx - Swx * Swx;
        return det <= 1e-12 * Sw * Sw ? 0.0 : (Sw * Swxy - Swx * Swy) / det;
    }
};

} // namespace

std::optional<TSamplePosition> FitCrossing(const TCycleHistory& history, int64_t reference,
                                           int windows, int halfWidth) {
    const TCarrierCycle* centre = history.Find(reference);
    if (centre == nullptr || !centre->Locked) {
        return std::nullopt;
    }
    const TSamplePosition origin = centre->Start[windows];
    struct TPoint {
        double X, Y, W;
    };
    TPoint points[2 * 128 + 1];
    int count = 0;
    TLine line;
    for (int64_t i = -halfWidth; i <= halfWidth && count < 2 * 128 + 1; ++i) {
        const TCarrierCycle* c = history.Find(reference + i);
        if (c == nullptr || !c->Locked || c->Lock != centre->Lock) {
            continue;
        }
        const std::complex<double> value = c->Value[static_cast<size_t>(windows)];
        // The carrier leads the oscillator by its phase: its crossing came
        // that share of a cycle before the window's start.
        const double lead = std::arg(value) / (2.0 * std::numbers::pi);
        const double y = c->Start[static_cast<size_t>(windows)].Since(origin) - lead / c->Rate;
        const double w = std::norm(value);
        points[count++] = {static_cast<double>(i), y, w};
        line.Add(static_cast<double>(i), y, w);
    }
    const std::optional<double> first = line.AtZero();
    if (!first) {
        return std::nullopt;
    }
    const double slope = line.Slope();
    const double tolerance = kOutlierCycles / centre->Rate;
    TLine kept;
    for (int k = 0; k < count; ++k) {
        const TPoint& p = points[k];
        if (std::abs(p.Y - (*first + slope * p.X)) <= tolerance) {
            kept.Add(p.X, p.Y, p.W);
        }
    }
    const std::optional<double> crossing = kept.AtZero();
    return origin.Plus(crossing.value_or(*first));
}
