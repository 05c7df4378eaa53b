// The sentences the window builds from the session's state.

#include "app/status_wording.h"

#include <gtest/gtest.h>

namespace {

TEST(StatusWording, PortFault) {
    const struct {
        TPortStatus status;
        QString text;
    } cases[] = {
        {{EPortState::Open, u"ttyUSB0", {}, {}}, ""},
        {{EPortState::Closed, u"ttyUSB0", {}, {TPortProblem::EKind::OpenFailed, 2, ""}}, ""},
        {{EPortState::ClosedByFault, u"ttyUSB0", {TPortProblem::EKind::DeviceRemoved, 0, ""}, {}},
         "The serial port ttyUSB0 was closed: the device was removed"},
        {{EPortState::ClosedByFault,
          u"/tmp/irig",
          {TPortProblem::EKind::StoppedAnswering, 5, ""},
          {}},
         "The serial port /tmp/irig was closed: the device stopped answering"},
        {{EPortState::ClosedByFault, u"ttyS0", {TPortProblem::EKind::Other, 0, "Broken pipe"}, {}},
         "The serial port ttyS0 was closed: Broken pipe"},
        {{EPortState::ClosedByFault, u"ttyS0", {TPortProblem::EKind::Other, 0, ""}, {}},
         "The serial port ttyS0 was closed: unknown error"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PortFaultText(c.status), c.text);
    }
}

TEST(StatusWording, LogHealth) {
    const struct {
        TLogHealth health;
        QString text;
    } cases[] = {
        {{}, ""},
        {{4, 0, u"/logs/a.csv", "Invalid file name - /logs/a.csv", {}},
         "Log not written: Invalid file name - /logs/a.csv. 4 lines waiting; they are written as "
         "soon as the log can be written again."},
        {{1, 0, u"/logs/a.txt", "I/O error 112", {}},
         "Log not written: /logs/a.txt: I/O error 112. 1 lines waiting; they are written as soon "
         "as the log can be written again."},
        {{0, 2, u"", "", {}}, "2 lines lost: the backlog was full."},
        {{3, 2, u"%2.txt", "File access denied", {}},
         "Log not written: %2.txt: File access denied. 3 lines waiting; they are written as soon "
         "as "
         "the log can be written again. 2 lines lost: the backlog was full."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LogHealthText(c.health), c.text);
    }
}

TEST(StatusWording, UnwrittenLines) {
    EXPECT_EQ(UnwrittenLinesText({}), "");
    EXPECT_EQ(UnwrittenLinesText({2, "I/O error 112", {u"/l/a.txt", u"/l/a.csv"}}),
              "2 log lines could not be written (I/O error 112). They were meant for:\n/l/a.txt\n"
              "/l/a.csv");
}

} // namespace

namespace {

TEST(StatusWording, SettingProblems) {
    EXPECT_EQ(SettingProblemsText({}), QStringList());
    EXPECT_EQ(SettingProblemsText(
                  {{ESetting::LogStartMinute, u"7"}, {ESetting::MetricsAddress, u"host:"}}),
              QStringList({"logs never rotate: Log Start Minute \"7\" is not 00-59",
                           "Metrics Address \"host:\" is not [HOST:]PORT: no metrics are served"}));
}

} // namespace
