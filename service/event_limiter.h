#pragma once
// Keeps a stream of event lines readable: at most one line of each kind per
// interval. Lines held back are counted; the count goes with the next line of
// that kind, and a kind whose last lines were all held back gets a summary
// once its interval is over. Plain C++ with an injectable clock.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TEventLimiter {
public:
    using TClock = std::function<std::chrono::steady_clock::time_point()>;

    explicit TEventLimiter(std::chrono::steady_clock::duration interval = std::chrono::minutes(1),
                           TClock clock = std::chrono::steady_clock::now);

    // A line of a kind: its text as it is to be printed now (with the number
    // of lines of its kind held back since the last printed one), or nothing
    // when it is held back.
    std::optional<std::string> Offer(std::string_view kind, std::string line);

    // Summaries for the kinds whose held-back lines may now be printed: the
    // last line held back, how long ago and how many there were. A summary
    // counts as its kind's printed line.
    struct TDue {
        std::string Kind;
        std::string Line;
    };
    std::vector<TDue> TakeDue();

private:
    struct TKindState {
        explicit TKindState(std::chrono::steady_clock::time_point printed) : lastPrinted(printed) {}
        std::chrono::steady_clock::time_point lastPrinted;
        uint64_t heldBack = 0;
        std::string lastHeldBack;
        std::chrono::steady_clock::time_point lastHeldBackAt;
    };

    std::chrono::steady_clock::duration interval_;
    TClock clock_;
    std::map<std::string, TKindState, std::less<>> kinds_;
};
