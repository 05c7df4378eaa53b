#include "app/status_wording.h"

#include <QCoreApplication>

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("TfrmMain", text);
}

QString Q(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

} // namespace

QString PortFaultReason(const TPortProblem& fault) {
    switch (fault.Kind) {
    case TPortProblem::EKind::DeviceRemoved:
        return tr("the device was removed");
    case TPortProblem::EKind::StoppedAnswering:
        return tr("the device stopped answering");
    default:
        return fault.Detail.empty() ? tr("unknown error") : QString::fromStdString(fault.Detail);
    }
}

QString PortFaultText(const TPortStatus& status) {
    if (status.State == EPortState::Open && status.Reconnected) {
        return tr("The serial port %1 is open again.").arg(Q(status.PortName));
    }
    if (status.State != EPortState::ClosedByFault) {
        return {};
    }
    const QString text = tr("The serial port %1 was closed: %2")
                             .arg(Q(status.PortName), PortFaultReason(status.Fault));
    return status.Reconnecting ? text + tr("; trying to open it again every 2 s") : text;
}

QString LogHealthText(const TLogHealth& health) {
    QString notice;
    if (health.WaitingLines > 0) {
        // Name the log unless the error's own message already does.
        const QString error = QString::fromStdString(health.Error);
        const QString file = Q(health.HeldBackFile);
        notice = tr("Log not written: %1. %2 lines waiting; they are written as soon as the log "
                    "can be written again.")
                     .arg(error.contains(file) ? error : file + QStringLiteral(": ") + error,
                          QString::number(health.WaitingLines));
    }
    if (health.LostLines > 0) {
        if (!notice.isEmpty()) {
            notice += QLatin1Char(' ');
        }
        notice += tr("%1 lines lost: the backlog was full.").arg(health.LostLines);
    }
    return notice;
}

QString UnwrittenLinesText(const TUnwrittenLines& unwritten) {
    if (unwritten.Lines == 0) {
        return {};
    }
    QString message =
        tr("%1 log lines could not be written (%2). They were meant for:")
            .arg(QString::number(unwritten.Lines), QString::fromStdString(unwritten.Error));
    for (const std::u16string& file : unwritten.Files) {
        message += QLatin1Char('\n') + Q(file);
    }
    return message;
}

QString PacketFailureText(const QString& error) {
    return tr("A packet could not be handled: %1").arg(error);
}
