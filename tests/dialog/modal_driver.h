#pragma once
// Answers the modal windows that a test opens, so that no test ever waits for
// a click: each message box is recorded and closed with OK; any other modal
// window goes to the test's handler, or is rejected and recorded as unexpected.

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <vector>

struct ShownBox {
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

class ModalDriver {
public:
    // Deals with a modal window and returns true, or returns false to leave it
    // to the driver's defaults. It runs from the event loop, so it may press
    // buttons that open further modal windows.
    using Handler = std::function<bool(QWidget*)>;

    ModalDriver() {
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [this] { Look(); });
        poll.start();
    }

    void SetHandler(Handler h) { handler = std::move(h); }

    std::vector<ShownBox> boxes;
    std::vector<QString> unexpected;

private:
    void Look() {
        std::erase_if(seen, [](const QPointer<QWidget>& w) { return w.isNull(); });
        QWidget* top = QApplication::activeModalWidget();
        if (!top || std::find(seen.begin(), seen.end(), top) != seen.end()) {
            return;
        }
        seen.emplace_back(top);
        // Answered from a posted event, not from inside this timer: a timer does
        // not fire again while its own handler is running a nested loop.
        QTimer::singleShot(0, top, [this, top] { Answer(top); });
    }

    void Answer(QWidget* top) {
        if (handler && handler(top)) {
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(top)) {
            boxes.push_back({box->icon(), box->windowTitle(), box->text()});
            box->button(QMessageBox::Ok)->click();
        } else if (auto* dialog = qobject_cast<QDialog*>(top)) {
            unexpected.push_back(QString::fromLatin1(top->metaObject()->className()));
            dialog->reject();
        } else {
            unexpected.push_back(QString::fromLatin1(top->metaObject()->className()));
            top->close();
        }
    }

    QTimer poll;
    Handler handler;
    std::vector<QPointer<QWidget>> seen;
};
