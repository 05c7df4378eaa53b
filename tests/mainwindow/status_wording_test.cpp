// The sentences the window builds from the session's state.

#include "app/health_wording.h"
#include "app/status_wording.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {

TPortStatus OnSoundCard(TPortStatus status) {
    status.Input = EInput::Audio;
    return status;
}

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

// The sound card in the serial port's place: named as what it is.
TEST(StatusWording, SoundCardFault) {
    TPortStatus removed{
        EPortState::ClosedByFault, u"hw:1,0", {TPortProblem::EKind::DeviceRemoved, 0, ""}, {}};
    removed.Reconnecting = true;
    TPortStatus again{EPortState::Open, u"hw:1,0", {}, {}};
    again.Reconnected = true;
    const struct {
        TPortStatus status;
        QString text;
    } cases[] = {
        {{EPortState::Open, u"hw:1,0", {}, {}}, ""},
        {removed,
         "The sound card hw:1,0 was closed: the device was removed; trying to open it again "
         "every 2 s"},
        {{EPortState::ClosedByFault,
          u"default",
          {TPortProblem::EKind::Other, 5, "Input/output error"},
          {}},
         "The sound card default was closed: Input/output error"},
        {again, "The sound card hw:1,0 is open again."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PortFaultText(OnSoundCard(c.status)), c.text);
    }
}

TEST(StatusWording, SoundCardOpenFailure) {
    const struct {
        int errorNumber;
        QString reason;
    } cases[] = {
        {ENOENT, "no such device \u2014 arecord -L lists them"},
        {ENODEV, "no such device \u2014 arecord -L lists them"},
        {EBUSY, "busy \u2014 another program is using it"},
        {EACCES, "permission denied \u2014 add your user to the audio group, then log in again"},
        {EINVAL, "it cannot give the signal: no such channel, or no sample rate of 8 kHz or more"},
        {EIO, "Input/output error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errorNumber);
        const TPortStatus status{EPortState::Closed,
                                 u"plughw:CARD=Device,DEV=0",
                                 {},
                                 {TPortProblem::EKind::OpenFailed, c.errorNumber, ""}};
        EXPECT_EQ(OpenFailureText(OnSoundCard(status)),
                  "Can not open the sound card plughw:CARD=Device,DEV=0: " + c.reason);
    }
    EXPECT_EQ(OpenFailureText(OnSoundCard({})), "");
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
    // Each row: the stored value, and the notice's line: the words the settings
    // dialog refuses it with, then what the window does instead. Plain texts:
    // GCC 12 at -O3 warns falsely on destroying a table of strings.
    const struct {
        ESetting setting;
        std::u16string_view value;
        const char* line;
    } cases[] = {
        {ESetting::LogStartMinute, u"7",
         "Log Start Minute \"7\" must be two digits, 00 to 59. The logs never rotate."},
        {ESetting::LogOverlap, u"x",
         "Log Overlap \"x\" must be a whole number of minutes, 0 to 59."},
        {ESetting::ParityCheck, u"Sometimes",
         "Parity Check \"Sometimes\" must be Even, Odd or None. Even is used."},
        {ESetting::OffsetSign, u"C37",
         "Offset Sign \"C37\" must be IEEE 1344 or C37.118-2005. IEEE 1344 is used."},
        {ESetting::LatencyCorrectionMs, u"1.5",
         "Latency Correction (ms) \"1.5\" must be a whole number of milliseconds, -60000 to "
         "60000. 0 ms is used."},
        {ESetting::MetricsAddress, u"host:",
         "Metrics Address \"host:\" must be [HOST:]PORT, such as 9700 or 127.0.0.1:9700, or "
         "empty. No metrics are served."},
        {ESetting::MetricsAddress, u"%1",
         "Metrics Address \"%1\" must be [HOST:]PORT, such as 9700 or 127.0.0.1:9700, or "
         "empty. No metrics are served."},
        {ESetting::Input, u"Sound", "Input \"Sound\" must be Serial or Audio. Serial is used."},
        {ESetting::AudioChannel, u"0",
         "Audio Channel \"0\" must be a whole number, 1 to 64. Channel 1 is used."},
        {ESetting::AudioLatencyCorrectionUs, u"1e3",
         "Latency Correction (us) \"1e3\" must be a whole number of microseconds, -1000000 to "
         "1000000. 0 \u00b5s is used."},
    };
    QStringList all;
    std::vector<TSettingProblem> problems;
    for (const auto& c : cases) {
        const TSettingProblem problem{c.setting, std::u16string(c.value)};
        EXPECT_EQ(SettingProblemsText({problem}), QStringList{c.line});
        problems.push_back(problem);
        all << c.line;
    }
    EXPECT_EQ(SettingProblemsText(problems), all) << "one line each, in their order";
}

// The retry interval the words promise is the one the session keeps.
TEST(StatusWording, RetryIntervalFollowsTheSession) {
    TPortStatus status{
        EPortState::ClosedByFault, u"ttyUSB0", {TPortProblem::EKind::DeviceRemoved, 0, ""}, {}};
    status.Reconnecting = true;
    const QString interval = QString::number(ReconnectIntervalNs / 1'000'000'000);
    EXPECT_EQ(PortFaultText(status), "The serial port ttyUSB0 was closed: the device was removed; "
                                     "trying to open it again every " +
                                         interval + " s");
}

} // namespace

namespace {

TEST(HealthWording, PcMinusIrig) {
    // Each row: the summary and the status bar's words for it.
    const struct {
        const char* what;
        TOffsetSummary offsets;
        QString text;
    } cases[] = {
        {"no trusted frame yet", {}, "PC \u2212 IRIG: no trusted frame yet"},
        {"one figure has no spread", {1, 1003.24, 0.0, 0.0}, "PC \u2212 IRIG +1003.2 ms (1 frame)"},
        {"mean, deviation and MAD",
         {58, 1003.24, 1.06, 0.8},
         "PC \u2212 IRIG +1003.2 ms \u00B1 1.1 ms (MAD 0.8 ms, 58 frames)"},
        {"ahead of the PC",
         {60, -2.04, 0.26, 0.14},
         "PC \u2212 IRIG -2.0 ms \u00B1 0.3 ms (MAD 0.1 ms, 60 frames)"},
        {"far off in seconds",
         {2, 3'600'250.0, 150'000.0, 120'000.0},
         "PC \u2212 IRIG +3600 s \u00B1 150 s (MAD 120 s, 2 frames)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OffsetText(c.offsets), c.text);
        // The tooltip names what is left out, and the correction.
        const QString tip = OffsetToolTip(c.offsets, -12);
        EXPECT_TRUE(tip.contains("the first frame after the port opened")) << tip.toStdString();
        EXPECT_TRUE(tip.contains("frames that arrived together in one read"));
        EXPECT_TRUE(tip.contains("frames held back by a stall"));
        EXPECT_TRUE(tip.endsWith("The latency correction of -12 ms is taken off."));
        EXPECT_EQ(tip.contains("median absolute deviation"), c.offsets.Frames > 1);
    }
}

// With the sound card's on-time marks the figures are good to a microsecond.
TEST(HealthWording, PcMinusIrigOfTheSoundCard) {
    const struct {
        const char* what;
        TOffsetSummary offsets;
        QString text;
    } cases[] = {
        {"no trusted frame yet", {}, "PC \u2212 IRIG: no trusted frame yet"},
        {"one figure", {1, 0.02304, 0.0, 0.0}, "PC \u2212 IRIG +23.0 \u00B5s (1 frame)"},
        {"mean, deviation and MAD",
         {58, 0.02344, 0.00061, 0.00042},
         "PC \u2212 IRIG +23.4 \u00B5s \u00B1 0.6 \u00B5s (MAD 0.4 \u00B5s, 58 frames)"},
        {"ahead of the PC",
         {60, -9.9991, 0.0012, 0.0008},
         "PC \u2212 IRIG -9999.1 \u00B5s \u00B1 1.2 \u00B5s (MAD 0.8 \u00B5s, 60 frames)"},
        // From 10 ms on, as the serial port's.
        {"milliseconds",
         {3, 12.34, 0.0021, 0.0014},
         "PC \u2212 IRIG +12.3 ms \u00B1 2.1 \u00B5s (MAD 1.4 \u00B5s, 3 frames)"},
        {"far off in seconds",
         {2, 3'600'250.0, 0.0, 0.0},
         "PC \u2212 IRIG +3600 s \u00B1 0.0 \u00B5s (MAD 0.0 \u00B5s, 2 frames)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OffsetText(c.offsets, EInput::Audio), c.text);
        // No frame waits in a line or shares a read: only the checks leave one out.
        const QString tip = OnTimeOffsetToolTip(c.offsets, -35);
        EXPECT_TRUE(tip.contains("the PC's clock at a frame's on-time mark")) << tip.toStdString();
        EXPECT_FALSE(tip.contains("in one read"));
        // The serial line's correction does not apply to the card.
        EXPECT_TRUE(tip.endsWith("The latency correction of -35 \u00B5s is taken off."));
        EXPECT_FALSE(tip.contains(" ms "));
        EXPECT_EQ(tip.contains("median absolute deviation"), c.offsets.Frames > 1);
    }
}

TEST(HealthWording, OffsetSignTheDeviceUses) {
    const struct {
        EOffsetSign configured;
        std::optional<EOffsetSign> seen;
        QString text;
        QString toolTip;
    } cases[] = {
        {EOffsetSign::Ieee1344, std::nullopt, "", ""},
        {EOffsetSign::Ieee1344, EOffsetSign::Ieee1344, "", ""},
        {EOffsetSign::C37118_2005, EOffsetSign::C37118_2005, "", ""},
        {EOffsetSign::Ieee1344, EOffsetSign::C37118_2005, "device offset sign: C37.118-2005",
         "The frames' time agrees with the PC's clock under offset sign C37.118-2005; the "
         "settings expect IEEE 1344. Set Offset Sign on the Health page of File > Settings."},
        {EOffsetSign::C37118_2005, EOffsetSign::Ieee1344, "device offset sign: IEEE 1344",
         "The frames' time agrees with the PC's clock under offset sign IEEE 1344; the settings "
         "expect C37.118-2005. Set Offset Sign on the Health page of File > Settings."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(OffsetSignMismatchText(c.configured, c.seen), c.text);
        EXPECT_EQ(OffsetSignMismatchToolTip(c.configured, c.seen), c.toolTip);
    }
}

TEST(HealthWording, TimeQualityCodesInWords) {
    const struct {
        int32_t code;
        QString word;
    } tfoms[] = {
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
    for (const auto& c : tfoms) {
        SCOPED_TRACE(c.code);
        THealthVerdict verdict;
        verdict.Fields.TFOM = c.code;
        verdict.Quality = QualityFromTfom(c.code);
        EXPECT_EQ(QualityText(verdict), c.word);
        const QString tip = QualityToolTip(verdict);
        EXPECT_TRUE(tip.contains(QStringLiteral("(TFOM %1): %2.").arg(c.code).arg(c.word)))
            << tip.toStdString();
    }
    const QString ctqs[] = {"not used",          "within 100 ns",        "within 1 \u00B5s",
                            "within 10 \u00B5s", "within 100 \u00B5s",   "within 1 ms",
                            "within 10 ms",      "over 10 ms or unknown"};
    for (int32_t code = -1; code <= 8; ++code) {
        SCOPED_TRACE(code);
        THealthVerdict verdict;
        verdict.Fields.CTQ = code;
        const QString word = code >= 0 && code < 8 ? ctqs[code] : QString("no defined meaning");
        EXPECT_TRUE(QualityToolTip(verdict).endsWith(
            QStringLiteral("Continuous time quality (CTQ %1): %2.").arg(code).arg(word)))
            << QualityToolTip(verdict).toStdString();
    }
    THealthVerdict degraded;
    degraded.Fields.TFOM = 5;
    degraded.Quality = QualityFromTfom(5);
    EXPECT_TRUE(
        QualityToolTip(degraded).startsWith("Time quality degraded (TFOM 5): within 10 \u00B5s."));
}

TEST(HealthWording, AFrameCutByTheOpeningIsNotAFailure) {
    THealthCounters counters;
    counters.Frames = 5;
    counters.GoodFrames = 3;
    counters.CutFrames = 1;
    counters.FailedChecks[static_cast<size_t>(EHealthCheck::Parity)] = 1;
    EXPECT_EQ(CountersText(counters), "5 frames, 0 missing, 1 failed");
    const QString tip = CountersToolTip(counters, {});
    EXPECT_TRUE(tip.startsWith("Since start: 5 frames, 0 missing, 1 with a failed check, 1 cut "
                               "short by the port's opening\n"))
        << tip.toStdString();
    EXPECT_TRUE(tip.contains("This hour: 0 frames, 0 missing, 0 with a failed check\n"))
        << tip.toStdString();
}

} // namespace
