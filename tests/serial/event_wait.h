#pragma once
// Runs Qt's event loop until a condition holds or a deadline passes. Sleeps in
// the event loop's wait instead of spinning, so the process stays idle while
// nothing happens; the condition is checked after every batch of events.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>

template <class Condition>
bool ProcessEventsUntil(Condition done, std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    QTimer wakeAtDeadline;
    wakeAtDeadline.setSingleShot(true);
    wakeAtDeadline.setTimerType(Qt::PreciseTimer);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        if (!wakeAtDeadline.isActive()) {
            // Also after a timer that fired a little early.
            wakeAtDeadline.start(std::max<qint64>(1, deadline.remainingTime()));
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

inline void ProcessEventsFor(std::chrono::milliseconds duration) {
    ProcessEventsUntil([] { return false; }, duration);
}
