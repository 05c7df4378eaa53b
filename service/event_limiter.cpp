#include "service/event_limiter.h"

TEventLimiter::TEventLimiter(std::chrono::steady_clock::duration interval, TClock clock)
    : interval_(interval), clock_(std::move(clock)) {}

std::optional<std::string> TEventLimiter::Offer(std::string_view kind, std::string line) {
    const auto now = clock_();
    auto found = kinds_.find(kind);
    if (found == kinds_.end()) {
        kinds_.emplace(std::string(kind), TKindState{now});
        return line;
    }
    TKindState& state = found->second;
    if (now - state.lastPrinted < interval_) {
        ++state.heldBack;
        state.lastHeldBack = std::move(line);
        state.lastHeldBackAt = now;
        return std::nullopt;
    }
    if (state.heldBack > 0) {
        line += " (" + std::to_string(state.heldBack) + " more such " +
                (state.heldBack == 1 ? "line" : "lines") + " held back before this one)";
    }
    state = TKindState{now};
    return line;
}

std::vector<TEventLimiter::TDue> TEventLimiter::TakeDue() {
    const auto now = clock_();
    std::vector<TDue> due;
    for (auto& [kind, state] : kinds_) {
        if (state.heldBack == 0 || now - state.lastPrinted < interval_) {
            continue;
        }
        const auto late =
            std::chrono::duration_cast<std::chrono::seconds>(now - state.lastHeldBackAt);
        std::string line = std::move(state.lastHeldBack);
        line += " (" + std::to_string(late.count()) + " s ago; ";
        line += state.heldBack > 1
                    ? "the last of " + std::to_string(state.heldBack) + " such lines held back)"
                    : std::string("held back)");
        due.push_back({kind, std::move(line)});
        state = TKindState{now};
    }
    return due;
}
