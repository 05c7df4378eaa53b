#pragma once
// The edge between Qt's event delivery and the program's handlers: an error
// never crosses it. An error that leaves a handler ends that handler and is
// shown in the general error box; the program goes on.

#include <QString>
#include <exception>
#include <utility>

class QWidget;

// The executable's file name, first letter upper case, the rest lower case.
QString ApplicationTitle();

// Modal error box: the message with a full stop added, one OK button.
void ShowErrorBox(QWidget* parent, const QString& message);
// Modal warning box with one OK button ("Can not open port!").
void ShowWarningBox(QWidget* parent, const QString& message);

// The message of an error the way the user sees it.
QString ErrorMessage(const std::exception& error);

template <class Handler> void RunHandler(QWidget* parent, Handler&& handler) noexcept {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        ShowErrorBox(parent, ErrorMessage(error));
    } catch (...) {
        ShowErrorBox(parent, QStringLiteral("Unexpected error"));
    }
}
