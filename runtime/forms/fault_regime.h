// The one fault regime of the windows: every command a user starts (an event handler of a form,
// a slot of a window) runs inside RunCommand, which turns a fault that escapes it into a message
// for the window's reporter; Qt never sees an exception.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace vq::forms {

// Where a window's faults are reported; ShowFaultBox unless replaced (tests replace it to read
// the message without a blocking dialog).
using ErrorReporter = std::function<void(const QString& message)>;

// The message box that reports a fault over `window`, with the caption of the window whose
// command failed.
void ShowFaultBox(QWidget* window, const QString& caption, const QString& message);

// Called inside a catch block: the message of the fault being handled, its what() or "An
// unexpected fault stopped the last command."
QString CurrentFaultText();

// Runs `command`; a fault that escapes it goes to `report` as its message.
void RunCommand(const std::function<void()>& command, const ErrorReporter& report);

} // namespace vq::forms
