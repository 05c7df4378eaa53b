#include "service/command_line.h"

#include <QCommandLineParser>

namespace {

const char* const Description = R"(
Monitors an IRIG-B time-code decoder on a serial port without a window: decodes
every frame, writes the same hourly raw (.txt), decoded (.csv) and health
(.Health.csv) logs as irigmon, checks every frame's health, reports events on
standard error and can serve Prometheus metrics. It goes online at once and
keeps trying to open a port that is not there.

Settings, unless --settings names a file: irigmond.ini beside the executable
when it exists; else /etc/irigmon/irigmon.ini when run as a service
(INVOCATION_ID or JOURNAL_STREAM set, or run as root without a terminal on
standard input); else $XDG_CONFIG_HOME/irigmon/irigmon.ini
(~/.config/irigmon/irigmon.ini).

Signals: SIGTERM and SIGINT stop it, writing what waits for the logs; SIGHUP
reads the settings again.

Exit status: 0 when stopped, 1 when log lines could not be written at the
stop, 2 for bad usage or settings that cannot work (nothing is opened then).)";

} // namespace

TCommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(Description).trimmed());
    const QCommandLineOption settings(QStringLiteral("settings"),
                                      QStringLiteral("Read the settings from FILE."),
                                      QStringLiteral("FILE"));
    const QCommandLineOption metrics(
        QStringLiteral("metrics"),
        QStringLiteral("Serve Prometheus metrics at http://ADDRESS/metrics; ADDRESS is "
                       "[HOST:]PORT, e.g. 9700 or 127.0.0.1:9700 (overrides the setting "
                       "Metrics Address)."),
        QStringLiteral("ADDRESS"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this text."));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Show the version."));
    parser.addOptions({settings, metrics, help, version});

    TCommandLine result;
    const auto bad = [&result](const QString& text) {
        result.Action = TCommandLine::EAction::BadUsage;
        result.Text = text.toStdString();
        return result;
    };
    if (!parser.parse(arguments)) {
        return bad(parser.errorText());
    }
    if (parser.isSet(help)) {
        result.Action = TCommandLine::EAction::Help;
        // The usage line names the program, not the path it was started by.
        QString text = parser.helpText();
        const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
        text.replace(0, lineEnd, QStringLiteral("Usage: irigmond [options]"));
        result.Text = text.toStdString();
        return result;
    }
    if (parser.isSet(version)) {
        result.Action = TCommandLine::EAction::Version;
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        return bad(QStringLiteral("unexpected argument '%1'")
                       .arg(parser.positionalArguments().constFirst()));
    }
    if (parser.values(settings).size() > 1 || parser.values(metrics).size() > 1) {
        return bad(QStringLiteral("each option may be given once"));
    }
    if (parser.isSet(settings)) {
        const QString file = parser.value(settings);
        if (file.isEmpty()) {
            return bad(QStringLiteral("--settings needs a file name"));
        }
        result.Settings = std::filesystem::path(file.toStdString());
    }
    if (parser.isSet(metrics)) {
        const QString text = parser.value(metrics);
        const TMetricsAddressParse address = ParseMetricsAddress(text.toStdU16String());
        if (!address.Valid || !address.Address) {
            return bad(QStringLiteral("bad value for --metrics: '%1' ([HOST:]PORT, e.g. 9700 or "
                                      "127.0.0.1:9700)")
                           .arg(text));
        }
        result.Metrics = address.Address;
    }
    return result;
}
