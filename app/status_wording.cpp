#include "app/status_wording.h"

#include "gui/core_text.h"
#include "gui/window_words.h"
#include "settings/dialog/setting_refusal.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstring>

QString SecondsText(int64_t nanoseconds) {
    return QString::number(static_cast<double>(nanoseconds) / 1e9);
}

QString PortFaultReason(const TPortProblem& fault) {
    switch (fault.Kind) {
    case TPortProblem::EKind::DeviceRemoved:
        return TWindowWords::tr("the device was removed");
    case TPortProblem::EKind::StoppedAnswering:
        return TWindowWords::tr("the device stopped answering");
    default:
        return fault.Detail.empty() ? TWindowWords::tr("unknown error")
                                    : QString::fromStdString(fault.Detail);
    }
}

QString PortFaultText(const TPortStatus& status) {
    const bool card = status.Input == EInput::Audio;
    if (status.State == EPortState::Open && status.Reconnected) {
        return (card ? TWindowWords::tr("The sound card %1 is open again.")
                     : TWindowWords::tr("The serial port %1 is open again."))
            .arg(Q(status.PortName));
    }
    if (status.State != EPortState::ClosedByFault) {
        return {};
    }
    const QString text = (card ? TWindowWords::tr("The sound card %1 was closed: %2")
                               : TWindowWords::tr("The serial port %1 was closed: %2"))
                             .arg(Q(status.PortName), PortFaultReason(status.Fault));
    return text + RetryText(status);
}

QString RetryText(const TPortStatus& status) {
    if (!status.Reconnecting) {
        return {};
    }
    return TWindowWords::tr("; trying to open it again every %1 s")
        .arg(SecondsText(ReconnectIntervalNs));
}

QString OpenRetryText(const TPortStatus& status) {
    if (!status.Reconnecting) {
        return {};
    }
    return TWindowWords::tr("It is tried again every %1 s.").arg(SecondsText(ReconnectIntervalNs));
}

QString LogHealthText(const TLogHealth& health) {
    QString notice;
    if (health.WaitingLines > 0) {
        // Name the log unless the error's own message already does.
        const QString error = QString::fromStdString(health.Error);
        const QString file = Q(health.HeldBackFile);
        notice = TWindowWords::tr(
                     "Log not written: %1. %2 lines waiting; they are written as soon as the log "
                     "can be written again.")
                     .arg(error.contains(file) ? error : file + QStringLiteral(": ") + error,
                          QString::number(health.WaitingLines));
    }
    if (health.LostLines > 0) {
        if (!notice.isEmpty()) {
            notice += QLatin1Char(' ');
        }
        notice += TWindowWords::tr("%1 lines lost: the backlog was full.").arg(health.LostLines);
    }
    return notice;
}

QString UnwrittenLinesText(const TUnwrittenLines& unwritten) {
    if (unwritten.Lines == 0) {
        return {};
    }
    QString message =
        TWindowWords::tr("%1 log lines could not be written (%2). They were meant for:")
            .arg(QString::number(unwritten.Lines), QString::fromStdString(unwritten.Error));
    for (const std::u16string& file : unwritten.Files) {
        message += QLatin1Char('\n') + Q(file);
    }
    return message;
}

QString PacketFailureText(const QString& error) {
    return TWindowWords::tr("A packet could not be handled: %1").arg(error);
}

QString MetricsFailureText(const std::string& reason) {
    return TWindowWords::tr("Metrics not served: %1").arg(QString::fromStdString(reason));
}

namespace {

QString Processes(const std::vector<TPortFailure::TProcess>& processes) {
    QStringList named;
    for (const TPortFailure::TProcess& process : processes) {
        named << (process.Name.empty() ? TWindowWords::tr("pid %1").arg(process.Pid)
                                       : TWindowWords::tr("%1 (pid %2)")
                                             .arg(QString::fromStdString(process.Name))
                                             .arg(process.Pid));
    }
    return named.join(QStringLiteral(", "));
}

QString OpenFailureReason(const TPortFailure& failure) {
    switch (failure.Reason) {
    case TPortFailure::EReason::PermissionDenied:
        if (failure.Group.empty()) {
            return TWindowWords::tr("permission denied");
        }
        if (!failure.GroupMayOpen) {
            return TWindowWords::tr(
                "permission denied \u2014 only its owner may open it; a udev rule can give "
                "it to a group (GROUP=\"dialout\", MODE=\"0660\")");
        }
        return TWindowWords::tr(
                   "permission denied \u2014 add your user to the %1 group, then log in again")
            .arg(QString::fromStdString(failure.Group));
    case TPortFailure::EReason::Busy: {
        QStringList held;
        if (!failure.Holders.empty()) {
            held << TWindowWords::tr("in use by %1").arg(Processes(failure.Holders));
        }
        const bool lockOwnerNamed = std::find(failure.Holders.begin(), failure.Holders.end(),
                                              failure.LockOwner) != failure.Holders.end();
        if (!failure.LockFile.empty() && !lockOwnerNamed) {
            held << TWindowWords::tr("locked by %1 (%2)")
                        .arg(Processes({failure.LockOwner}),
                             QFile::decodeName(failure.LockFile.c_str()));
        }
        if (held.isEmpty()) {
            return TWindowWords::tr("busy \u2014 another program is using it");
        }
        return TWindowWords::tr("busy \u2014 %1").arg(held.join(QStringLiteral("; ")));
    }
    case TPortFailure::EReason::NoDevice:
        return TWindowWords::tr("no such device; is it plugged in?");
    case TPortFailure::EReason::Other:
        break;
    }
    return QString::fromStdString(failure.SystemText);
}

} // namespace

QString OpenFailureText(const TPortFailure& failure) {
    return TWindowWords::tr("Can not open %1: %2")
        .arg(QFile::decodeName(failure.DevicePath.c_str()), OpenFailureReason(failure));
}

namespace {

// A sound card has no lock files and no device path to look into: its
// error number says it all.
QString CardOpenFailureReason(int errorNumber) {
    switch (errorNumber) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
        return TWindowWords::tr("no such device \u2014 arecord -L lists them");
    case EBUSY:
    case EAGAIN:
        return TWindowWords::tr("busy \u2014 another program is using it");
    case EACCES:
    case EPERM:
        return TWindowWords::tr(
            "permission denied \u2014 add your user to the audio group, then log in again");
    case EINVAL:
        return TWindowWords::tr(
            "it cannot give the signal: no such channel, or no sample rate of 8 kHz or more");
    default:
        break;
    }
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

} // namespace

QString OpenFailureText(const TPortStatus& status) {
    if (status.OpenFailure.Kind != TPortProblem::EKind::OpenFailed) {
        return {};
    }
    if (status.Input == EInput::Audio) {
        return TWindowWords::tr("Can not open the sound card %1: %2")
            .arg(Q(status.PortName), CardOpenFailureReason(status.OpenFailure.Errno));
    }
    const std::string path = PortDevicePath(QFile::encodeName(Q(status.PortName)).toStdString());
    return OpenFailureText(ExplainOpenFailure(path, status.OpenFailure.Errno));
}

namespace {

// What the window goes on with when a stored value cannot work; empty when
// nothing depends on the value.
QString WhatIsDoneInstead(ESetting setting) {
    // What HealthSettingsOf puts in place of a value it cannot read.
    const THealthSettings fallback;
    switch (setting) {
    case ESetting::LogStartMinute:
        return TWindowWords::tr("The logs never rotate.");
    case ESetting::ParityCheck:
        return TWindowWords::tr("%1 is used.").arg(Q(ParitySenseText(fallback.Parity)));
    case ESetting::OffsetSign:
        return TWindowWords::tr("%1 is used.").arg(Q(OffsetSignText(fallback.OffsetSign)));
    case ESetting::LatencyCorrectionMs:
        return TWindowWords::tr("%1 ms is used.").arg(fallback.LatencyCorrectionMs);
    case ESetting::MetricsAddress:
        return TWindowWords::tr("No metrics are served.");
    case ESetting::Input:
        return TWindowWords::tr("%1 is used.").arg(Q(InputText(EInput::Serial)));
    case ESetting::AudioChannel:
        return TWindowWords::tr("Channel %1 is used.").arg(TAudioInputSettings{}.Channel);
    case ESetting::AudioLatencyCorrectionUs:
        return TWindowWords::tr("0 µs is used.");
    default:
        return {};
    }
}

} // namespace

QStringList SettingProblemsText(const std::vector<TSettingProblem>& problems) {
    QStringList lines;
    for (const TSettingProblem& problem : problems) {
        QString line = SettingRefusedText(problem.Setting, problem.Value);
        if (const QString instead = WhatIsDoneInstead(problem.Setting); !instead.isEmpty()) {
            line += QLatin1Char(' ') + instead;
        }
        lines << line;
    }
    return lines;
}

QString ModuleFailureText(const TModuleFailure& failure) {
    const QString file = QString::fromStdString(failure.File);
    QString detail = QString::fromStdString(failure.Detail);
    // The system's reason may begin with the file's path, which is said already.
    if (detail.startsWith(file + QStringLiteral(": "))) {
        detail = detail.mid(file.size() + 2);
    }
    switch (failure.Kind) {
    case TModuleFailure::EKind::NotFound:
        return TWindowWords::tr("the module %1 is not installed (looked in %2)").arg(file, detail);
    case TModuleFailure::EKind::NotLoadable:
        return TWindowWords::tr("the module %1 could not be loaded: %2").arg(file, detail);
    case TModuleFailure::EKind::NotAModule:
        return TWindowWords::tr("%1 is not a module of irigmon: %2").arg(file, detail);
    case TModuleFailure::EKind::OtherVersion:
        return TWindowWords::tr("the module %1 belongs to irigmon %2, not to irigmon %3")
            .arg(file, detail, QStringLiteral(IRIGMON_VERSION));
    }
    return file;
}
