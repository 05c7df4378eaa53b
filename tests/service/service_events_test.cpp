// The event lines irigmond derives from the session's state and verdicts.

#include "service/service_events.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {

constexpr int64_t Second = 1'000'000'000;

TPortStatus Open(std::u16string name = u"ttyUSB0") {
    TPortStatus port;
    port.State = EPortState::Open;
    port.PortName = std::move(name);
    return port;
}

TPortStatus Closed(std::u16string name = u"ttyUSB0") {
    TPortStatus port;
    port.PortName = std::move(name);
    return port;
}

TPortStatus Faulted(TPortProblem::EKind kind = TPortProblem::EKind::DeviceRemoved) {
    TPortStatus port = Closed();
    port.State = EPortState::ClosedByFault;
    port.Fault.Kind = kind;
    port.Reconnecting = true;
    return port;
}

TPortStatus OpenFailed(TPortStatus port, int errorNumber) {
    port.OpenFailure = {TPortProblem::EKind::OpenFailed, errorNumber, {}};
    return port;
}

std::vector<std::string> Texts(const std::vector<TServiceEvent>& events) {
    std::vector<std::string> texts;
    for (const TServiceEvent& event : events) {
        texts.push_back(event.Kind + ": " + event.Text);
    }
    return texts;
}

using Lines = std::vector<std::string>;

class Watcher : public ::testing::Test {
protected:
    Lines Port(const TPortStatus& port, int64_t at) {
        return Texts(watcher.StateChanged(port, {}, at * Second));
    }
    Lines Logs(const TLogHealth& logs) {
        return Texts(watcher.StateChanged(Open(), logs, 1 * Second));
    }
    Lines Frame(const THealthVerdict& verdict) { return Texts(watcher.FrameChecked(verdict)); }

    TSessionEventWatcher watcher;
};

TEST_F(Watcher, PortOpensClosesByAFaultAndComesBack) {
    const struct {
        TPortStatus port;
        int64_t at;
        Lines lines;
    } steps[] = {
        {Closed(), 0, {}},
        {Open(), 1, {"port-opened: port ttyUSB0 opened"}},
        {Open(), 2, {}},
        {Faulted(),
         5,
         {"port-closed: port ttyUSB0 closed: the device was removed; trying to open it again "
          "every 2 s"}},
        {OpenFailed(Faulted(), ENOENT),
         7,
         {"port-open-failed: cannot open port ttyUSB0: No such file or directory; trying again "
          "every 2 s"}},
        {OpenFailed(Faulted(), ENOENT), 9, {}},
        {OpenFailed(Faulted(), EACCES),
         11,
         {"port-open-failed: cannot open port ttyUSB0: Permission denied; trying again every "
          "2 s"}},
        {Open(), 19, {"port-back: port ttyUSB0 is open again after 14 s"}},
        {Faulted(TPortProblem::EKind::StoppedAnswering),
         20,
         {"port-closed: port ttyUSB0 closed: the device stopped answering; trying to open it "
          "again every 2 s"}},
        {Closed(), 21, {}},
        {Open(), 22, {"port-opened: port ttyUSB0 opened"}},
        {Closed(), 23, {"port-closed: port ttyUSB0 closed"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.at);
        EXPECT_EQ(Port(step.port, step.at), step.lines);
    }
}

TEST_F(Watcher, OpenThatFailsAtStartThenWorks) {
    EXPECT_EQ(Port(OpenFailed(Closed(), EBUSY), 0),
              Lines{"port-open-failed: cannot open port ttyUSB0: Device or resource busy; trying "
                    "again every 2 s"});
    EXPECT_EQ(Port(OpenFailed(Closed(), EBUSY), 2), Lines{});
    EXPECT_EQ(Port(Open(), 4), Lines{"port-opened: port ttyUSB0 opened"});
}

TEST_F(Watcher, NewPortNameAtReload) {
    Port(Open(u"ttyUSB0"), 0);
    EXPECT_EQ(Port(Open(u"/tmp/irig2"), 1),
              Lines{"port-changed: port /tmp/irig2 opened in place of ttyUSB0"});
    EXPECT_EQ(Port(OpenFailed(Closed(u"ttyS9"), ENOENT), 2),
              Lines{"port-open-failed: cannot open port ttyS9: No such file or directory; "
                    "trying again every 2 s"});
    Port(Open(u"ttyS9"), 3);
    EXPECT_EQ(Port(Closed(u"ttyS9"), 4), Lines{"port-closed: port ttyS9 closed"});
}

TEST_F(Watcher, SilentLineAndFramesAgain) {
    Port(Open(), 100);
    THealthVerdict verdict;
    verdict.Arrival.MonotonicNs = 101 * Second;
    Frame(verdict);
    EXPECT_EQ(Port(Open(), 110), Lines{});
    EXPECT_EQ(Port(Open(), 111), Lines{"silence: no frame on port ttyUSB0 for 10 s"});
    EXPECT_EQ(Port(Open(), 140), Lines{}) << "said once";
    verdict.Arrival.MonotonicNs = 145 * Second;
    const Lines again = Frame(verdict);
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again.front(), "silence-over: frames arrive again after 44 s");
    EXPECT_EQ(Frame(verdict).size(), 0u);

    // A port that opens and never sends: silent 10 s after it opened.
    Port(Faulted(), 150);
    Port(Open(), 160);
    EXPECT_EQ(Port(Open(), 169), Lines{});
    EXPECT_EQ(Port(Open(), 170), Lines{"silence: no frame on port ttyUSB0 for 10 s"});
}

TEST_F(Watcher, LogsHeldBackWrittenAgainAndLost) {
    Port(Open(), 0);
    TLogHealth held;
    held.WaitingLines = 3;
    held.HeldBackFile = u"/logs/a.csv";
    held.Error = "No such file or directory";
    EXPECT_EQ(Logs(held), Lines{"log-held-back: log not written: /logs/a.csv: No such file or "
                                "directory; 3 lines wait in memory until it can be written again"});
    held.WaitingLines = 40;
    EXPECT_EQ(Logs(held), Lines{}) << "more lines waiting for the same reason";
    held.Error = "/logs/a.csv: No space left on device";
    EXPECT_EQ(Logs(held), Lines{"log-held-back: log not written: /logs/a.csv: No space left on "
                                "device; 40 lines wait in memory until it can be written again"})
        << "a new reason is told, without naming the file twice";
    held.WaitingLines = 30;
    held.LostLines = 4;
    EXPECT_EQ(Logs(held), Lines{"log-lines-lost: 4 log lines lost: the lines waiting in memory "
                                "reached their limit (4 since start)"});
    held.WaitingLines = 31;
    EXPECT_EQ(Logs(held), Lines{});
    TLogHealth none;
    none.LostLines = 4;
    EXPECT_EQ(Logs(none), Lines{"log-written: logs written again: 37 lines that had waited were "
                                "written"})
        << "6 left the backlog while it was held, 4 of them lost; then 31";
    held.WaitingLines = 1;
    Logs(held);
    EXPECT_EQ(Logs(none), Lines{"log-written: logs written again: 1 line that had waited was "
                                "written"});
}

THealthVerdict Verdict(int64_t utc, int32_t tfom) {
    THealthVerdict verdict;
    verdict.FrameUtc = TUtcSecond{utc, false};
    verdict.Fields.TFOM = tfom;
    verdict.Arrival = {utc * Second, utc * Second};
    return verdict;
}

TEST_F(Watcher, FramesMissingJumpsFailedChecksAndQuality) {
    // 2024-03-05T12:00:00Z
    const int64_t t = 1709640000;
    EXPECT_EQ(Frame(Verdict(t, 0)), Lines{"first-frame: frames arrive; the first is the frame of "
                                          "2024-03-05T12:00:00.000Z, time quality 0 (locked)"});
    EXPECT_EQ(Frame(Verdict(t + 1, 0)), Lines{});

    THealthVerdict missing = Verdict(t + 4, 0);
    missing.MissingBefore = 2;
    EXPECT_EQ(
        Frame(missing),
        Lines{"missing-frames: 2 frames missing before the frame of 2024-03-05T12:00:04.000Z"});

    THealthVerdict jump = Verdict(t + 3605, 0);
    jump.Failed.Fail(EHealthCheck::Jump);
    jump.JumpSeconds = 3600;
    EXPECT_EQ(Frame(jump),
              Lines{"time-jump: time jumped by +3600 s at the frame of 2024-03-05T13:00:05.000Z"});

    THealthVerdict bad = Verdict(t + 3606, 0);
    bad.Failed.Fail(EHealthCheck::Parity);
    bad.Failed.Fail(EHealthCheck::Bcd);
    EXPECT_EQ(Frame(bad), Lines{"failed-checks: the frame of 2024-03-05T13:00:06.000Z failed: "
                                "parity, bcd"});

    EXPECT_EQ(Frame(Verdict(t + 3607, 5)),
              Lines{"time-quality: time quality changed from 0 (locked) to 5 (within 10 µs)"});
    EXPECT_EQ(Frame(Verdict(t + 3608, 5)), Lines{});

    // A frame of the wrong shape has no quality and no time.
    THealthVerdict shapeless;
    shapeless.Fields.TFOM = 15;
    shapeless.Failed.Fail(EHealthCheck::Shape);
    shapeless.Arrival = {(t + 3609) * Second, (t + 3609) * Second};
    EXPECT_EQ(Frame(shapeless), Lines{"failed-checks: the frame received at "
                                      "2024-03-05T13:00:09.000Z failed: shape"});
    EXPECT_EQ(Frame(Verdict(t + 3610, 0)),
              Lines{"time-quality: time quality changed from 5 (within 10 µs) to 0 (locked)"});
}

// The port opened in the middle of a frame: a note in the health log, no
// failure, and no time quality, since its bits lie in unknown places.
TEST_F(Watcher, AFrameCutByTheOpeningIsNoEvent) {
    const int64_t t = 1709640000;
    THealthVerdict cut;
    cut.CutByStart = true;
    cut.ArrivalKind = EArrivalKind::First;
    cut.Fields.TFOM = 15;
    cut.Arrival = {t * Second, t * Second};
    EXPECT_EQ(Frame(cut), Lines{});
    EXPECT_EQ(Frame(Verdict(t + 1, 0)), Lines{"first-frame: frames arrive; the first is the frame "
                                              "of 2024-03-05T12:00:01.000Z, time quality 0 "
                                              "(locked)"});
}

TEST_F(Watcher, TimeQualityCodesInWords) {
    const struct {
        int32_t code;
        const char* word;
    } cases[] = {
        {0x0, "locked"},
        {0x1, "within 1 ns"},
        {0x2, "within 10 ns"},
        {0x3, "within 100 ns"},
        {0x4, "within 1 \u00B5s"},
        {0x5, "within 10 \u00B5s"},
        {0x6, "within 100 \u00B5s"},
        {0x7, "within 1 ms"},
        {0x8, "within 10 ms"},
        {0x9, "within 100 ms"},
        {0xA, "within 1 s"},
        {0xB, "within 10 s"},
        {0xC, "no defined meaning"},
        {0xD, "no defined meaning"},
        {0xE, "no defined meaning"},
        {0xF, "fault: time not reliable"},
        {16, "no defined meaning"},
        {-1, "no defined meaning"},
    };
    const int64_t t = 1709640000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        TSessionEventWatcher fresh;
        const std::vector<TServiceEvent> events = fresh.FrameChecked(Verdict(t, c.code));
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].Text, "frames arrive; the first is the frame of "
                                  "2024-03-05T12:00:00.000Z, time quality " +
                                      std::to_string(c.code) + " (" + c.word + ")");
    }
}

// What the lines promise follows the session: the retry interval it keeps,
// and the silence the window's age shows in red.
TEST_F(Watcher, PromisedTimesFollowTheSession) {
    const std::string every = "every " + std::to_string(ReconnectIntervalNs / Second) + " s";
    EXPECT_EQ(Port(OpenFailed(Closed(), ENOENT), 0),
              Lines{"port-open-failed: cannot open port ttyUSB0: No such file or directory; "
                    "trying again " +
                    every});
    EXPECT_EQ(Port(Faulted(), 1),
              Lines{"port-closed: port ttyUSB0 closed: the device was removed; trying to open it "
                    "again " +
                    every});

    TSessionEventWatcher fresh;
    const int64_t opened = 100 * Second;
    fresh.StateChanged(Open(), {}, opened);
    EXPECT_EQ(Texts(fresh.StateChanged(Open(), {}, opened + SilenceAfterNs - 1)), Lines{});
    EXPECT_EQ(Texts(fresh.StateChanged(Open(), {}, opened + SilenceAfterNs)),
              Lines{"silence: no frame on port ttyUSB0 for " +
                    std::to_string(SilenceAfterNs / Second) + " s"});
}

TEST_F(Watcher, QualityLevels) {
    const struct {
        int32_t from;
        int32_t to;
        EEventLevel level;
    } cases[] = {
        {0, 5, EEventLevel::Warning},  {5, 0, EEventLevel::Notice},  {4, 5, EEventLevel::Warning},
        {15, 11, EEventLevel::Notice}, {0, 1, EEventLevel::Warning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        TSessionEventWatcher fresh;
        fresh.FrameChecked(Verdict(1000, c.from));
        const auto events = fresh.FrameChecked(Verdict(1001, c.to));
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].Level, c.level);
    }
}

} // namespace
