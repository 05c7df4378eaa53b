// irigmond: the monitor without a window, for unattended running.

#include "core/signal_bridge.h"
#include "service/command_line.h"
#include "service/event_output.h"
#include "service/monitor_service.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <unistd.h>

int main(int argc, char* argv[]) {
    // A reader of standard error that goes away (`irigmond 2>&1 | head -1`)
    // must not end the monitor: its lines then fail with EPIPE and are dropped.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("irigmond"));
    QCoreApplication::setApplicationVersion(QStringLiteral(IRIGMON_VERSION));

    const TEventOutput output(STDERR_FILENO);
    const TCommandLine options = ParseCommandLine(QCoreApplication::arguments());
    switch (options.Action) {
    case TCommandLine::EAction::Help:
        std::fputs(options.Text.c_str(), stdout);
        return 0;
    case TCommandLine::EAction::Version:
        std::printf("irigmond %s\n", IRIGMON_VERSION);
        return 0;
    case TCommandLine::EAction::BadUsage:
        output.Message(EEventLevel::Error, options.Text + "\nTry 'irigmond --help' for more.");
        return 2;
    case TCommandLine::EAction::Run:
        break;
    }

    TMonitorService service(
        {ChooseSettingsPath(RunningEnvironment(options.Settings)), options.Metrics}, output);
    // Signals that come before the event loop runs wait in the bridge's pipe.
    TSignalBridge signalBridge({SIGTERM, SIGINT, SIGHUP}, [&service](int signo) {
        if (signo == SIGHUP) {
            service.Reload();
        } else {
            QCoreApplication::exit(service.Stop());
        }
    });
    if (!service.Start()) {
        return 2;
    }
    return QCoreApplication::exec();
}
