#pragma once
// Waiting in widget tests without sleeping blindly, and answering modal boxes
// so that no test can hang on a click nobody makes.

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>
#include <functional>

// Runs the event loop until the condition holds or the time is up. The loop
// sleeps while nothing happens, so a test can also measure an idle program.
// The time is a safety limit for a busy machine, not a measure of speed.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 30000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Records and closes every message box that opens while it lives.
class ModalBoxAnswerer {
public:
    ModalBoxAnswerer() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts.push_back(box->text());
                titles.push_back(box->windowTitle());
                box->done(QMessageBox::Ok);
            }
        });
        timer_.start();
    }
    QStringList texts;
    QStringList titles;

private:
    QTimer timer_;
};
