#pragma once
// Every sentence the main window shows about the monitor's state, built from
// the state the session reports.

#include "app/window_module.h"
#include "core/monitor_session.h"
#include "serial/port_failure.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

// A span of time in seconds as the window writes it: "2", "1.5".
QString SecondsText(int64_t nanoseconds);

// "The serial port ttyUSB0 was closed: the device was removed", with the
// retries while they go on (RetryText), and "... is open again" once a retry
// opened it; empty while the port is open or was closed by the user. With
// the sound card as the input: "The sound card hw:1,0 was closed: ...".
QString PortFaultText(const TPortStatus& status);
// "; trying to open it again every 2 s" while the port is tried again, else empty.
QString RetryText(const TPortStatus& status);
// The same after why an open failed, as a sentence of its own: "It is tried
// again every 2 s."
QString OpenRetryText(const TPortStatus& status);

// Why the port was closed: "the device was removed", "the device stopped
// answering", or the system's own message.
QString PortFaultReason(const TPortProblem& fault);

// The log notice: lines waiting for which log and why, lines lost; empty when
// every line was written.
QString LogHealthText(const TLogHealth& health);

// The closing message when lines could not be written; empty when none.
QString UnwrittenLinesText(const TUnwrittenLines& unwritten);

// Why a module could not be loaded: "the module
// /usr/lib/irigmon/libirigmon_trend.so could not be loaded: libQt6Charts.so.6:
// cannot open shared object file: No such file or directory".
QString ModuleFailureText(const TModuleFailure& failure);

// A packet that could not be handled.
QString PacketFailureText(const QString& error);

// Metrics Address is set but cannot be served: "Metrics not served:
// 127.0.0.1:9700: The bound address is already in use".
QString MetricsFailureText(const std::string& reason);

// Why the last open failed, with what to do about it: "Can not open
// /dev/ttyUSB0: permission denied — add your user to the dialout group, then
// log in again"; empty when no open failed. Looks at /proc and the lock
// files now, so call it right after the failure. A sound card's by its error
// alone: "Can not open the sound card hw:1,0: no such device — arecord -L
// lists them".
QString OpenFailureText(const TPortStatus& status);
// The same for a failure already looked into.
QString OpenFailureText(const TPortFailure& failure);

// Stored settings that cannot work, one line each, with what the window does
// instead: 'Log Start Minute "7" must be two digits, 00 to 59. The logs never
// rotate.'
QStringList SettingProblemsText(const std::vector<TSettingProblem>& problems);
