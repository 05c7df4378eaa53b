// irigcheck --json: valid JSON with the same findings as the text, read back
// with a real JSON parser.

#include "live_recording.h"
#include "run_irigcheck.h"
#include "support/test_files.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

QJsonObject ParseSummary(const std::string& out) {
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(out.data(), static_cast<qsizetype>(out.size())), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError)
        << error.errorString().toStdString() << " at " << error.offset << " in\n"
        << out;
    EXPECT_TRUE(document.isObject());
    return document.object();
}

std::string Text(const QJsonValue& value) {
    return value.toString().toStdString();
}

// A frame's place as "frame N utc-or-carried line L".
std::string Where(const QJsonValue& value) {
    const QJsonObject ref = value.toObject();
    return "frame " + std::to_string(ref["frame"].toInteger()) + " " +
           (ref["utc"].isNull() ? Text(ref["carried"]) : Text(ref["utc"])) + " line " +
           std::to_string(ref["line"].toInteger());
}

// 23:59:40 on, 30 seconds: frames 6, 13, 20 and 27 of the run skipped, the
// time 10 s back from frame 22, bad BCD in frames 9, 19 and 29, the parity
// wrong in frame 2. 26 frames reach the logs.
TEST(JsonSummary, CarriesEveryFinding) {
    TLiveRecording live({2024, 12, 31, 23, 50, 0, 0});
    live.Play("2024-12-31T23:59:40Z", 30,
              {.SkipEvery = 7,
               .Jumps = {{.Seconds = -10, .AtFrame = 22}},
               .BadBcd = true,
               .BadParityFrames = {2}});
    live.Stop();
    const std::string log = live.RawLogs().at(0).string();
    const ChildResult run = RunIrigcheck({"--json", log});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const QJsonObject summary = ParseSummary(run.out);

    EXPECT_EQ(Text(summary["files"][0]["name"]), log);
    EXPECT_EQ(summary["files"][0]["lines"].toInteger(), 26 * 21);
    EXPECT_EQ(summary["lines"].toInteger(), 26 * 21);
    EXPECT_EQ(summary["packets"].toInteger(), 26 * 21);
    EXPECT_EQ(summary["frames"].toInteger(), 26);
    EXPECT_EQ(summary["goodFrames"].toInteger(), 21);
    EXPECT_EQ(Where(summary["firstFrame"]), "frame 1 2024-12-31T23:59:40Z line 21");
    EXPECT_EQ(Where(summary["lastFrame"]), "frame 25 2024-12-31T23:59:58Z line 525");

    EXPECT_EQ(summary["missingFrames"].toInteger(), 4);
    const struct {
        int missing;
        std::string after;
        std::string before;
    } gaps[] = {
        {1, "frame 6 2024-12-31T23:59:45Z line 126", "frame 7 2024-12-31T23:59:47Z line 147"},
        {1, "frame 12 2024-12-31T23:59:52Z line 252", "frame 13 2024-12-31T23:59:54Z line 273"},
        // The bad BCD frame 18 between them arrived: it is not missing.
        {1, "frame 17 2024-12-31T23:59:58Z line 357", "frame 19 2025-01-01T00:00:01Z line 399"},
        {1, "frame 24 2024-12-31T23:59:56Z line 504", "frame 25 2024-12-31T23:59:58Z line 525"},
    };
    const QJsonArray foundGaps = summary["gaps"].toArray();
    ASSERT_EQ(foundGaps.size(), std::size(gaps));
    for (size_t i = 0; i < std::size(gaps); ++i) {
        const QJsonValue gap = foundGaps[static_cast<qsizetype>(i)];
        EXPECT_EQ(gap["missing"].toInteger(), gaps[i].missing) << i;
        EXPECT_EQ(Where(gap["after"]), gaps[i].after) << i;
        EXPECT_EQ(Where(gap["before"]), gaps[i].before) << i;
    }

    const QJsonArray jumps = summary["jumps"].toArray();
    ASSERT_EQ(jumps.size(), 1);
    EXPECT_EQ(jumps[0]["seconds"].toInteger(), -10);
    EXPECT_EQ(Where(jumps[0]["from"]), "frame 19 2025-01-01T00:00:01Z line 399");
    EXPECT_EQ(Where(jumps[0]["to"]), "frame 20 2024-12-31T23:59:52Z line 420");

    const QJsonObject checks = summary["checks"].toObject();
    const struct {
        const char* check;
        int failed;
        std::string first;
        std::string last;
    } tallies[] = {
        {"shape", 0, "", ""},
        {"parity", 1, "frame 3 2024-12-31T23:59:42Z line 63",
         "frame 3 2024-12-31T23:59:42Z line 63"},
        {"bcd", 3, "frame 9 24,366,23:59:81 line 189", "frame 26 24,366,23:59:81 line 546"},
        {"sbs", 3, "frame 9 24,366,23:59:81 line 189", "frame 26 24,366,23:59:81 line 546"},
        {"jump", 1, "frame 20 2024-12-31T23:59:52Z line 420",
         "frame 20 2024-12-31T23:59:52Z line 420"},
        {"announcement", 0, "", ""},
    };
    EXPECT_EQ(checks.size(), std::size(tallies));
    for (const auto& tally : tallies) {
        SCOPED_TRACE(tally.check);
        const QJsonObject found = checks[tally.check].toObject();
        EXPECT_EQ(found["failed"].toInteger(), tally.failed);
        if (tally.failed == 0) {
            EXPECT_TRUE(found["first"].isNull());
            EXPECT_TRUE(found["last"].isNull());
        } else {
            EXPECT_EQ(Where(found["first"]), tally.first);
            EXPECT_EQ(Where(found["last"]), tally.last);
        }
    }
    EXPECT_EQ(Text(checks["bcd"]["first"]["carried"]), "24,366,23:59:81");
    EXPECT_TRUE(checks["bcd"]["first"]["utc"].isNull());
    EXPECT_EQ(summary["unfinishedPackets"].toInteger(), 0);
    EXPECT_TRUE(summary["findings"].toBool());
}

// A clean log, named with characters JSON must escape and a byte that is no
// UTF-8, and ending in the middle of a frame and of a line.
TEST(JsonSummary, EscapesNamesAndTellsAnUnfinishedEnd) {
    TLiveRecording live({2024, 12, 31, 23, 50, 0, 0});
    live.Play("2024-12-31T23:59:58Z", 3);
    live.Stop();
    const auto log = live.Dir() / "quote\" back\\ tab\t \xB0 end.txt";
    std::string raw = ReadFile(live.RawLogs().at(0));
    WriteFile(log, raw + "0110\r\n0101M\r\n0010");

    const ChildResult run = RunIrigcheck({"--json", log.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const QJsonObject summary = ParseSummary(run.out);
    EXPECT_EQ(summary["files"][0]["name"].toString(),
              QString::fromUtf8((live.Dir() / "quote\" back\\ tab\t ").string()) + QChar(0xB0) +
                  QStringLiteral(" end.txt"));
    EXPECT_TRUE(summary["files"][0]["lastLineUnended"].toBool());
    EXPECT_EQ(summary["files"][0]["lines"].toInteger(), 3 * 21 + 3);
    EXPECT_EQ(summary["frames"].toInteger(), 3);
    EXPECT_EQ(summary["unfinishedPackets"].toInteger(), 3);
    EXPECT_EQ(summary["missingFrames"].toInteger(), 0);
    EXPECT_TRUE(summary["gaps"].toArray().isEmpty());
    EXPECT_TRUE(summary["jumps"].toArray().isEmpty());
    EXPECT_FALSE(summary["findings"].toBool());
}

} // namespace
