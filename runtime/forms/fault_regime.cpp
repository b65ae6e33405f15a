/*
 * Turns an exception that escapes a command into text and hands it to the caller's reporter.
 */
#include "runtime/forms/fault_regime.h"

#include <QMessageBox>

#include <exception>

namespace vq::forms {

void ShowFaultBox(QWidget* window, const QString& caption, const QString& message) {
    QMessageBox::critical(window, caption, message);
}

QString CurrentFaultText() {
    try {
        // Rethrows the exception being handled to sort it by type; with none in flight this would
        // end in std::terminate.
        throw;
    } catch (const std::exception& fault) {
        return QString::fromUtf8(fault.what());
    } catch (...) {
        return QStringLiteral("An unexpected fault stopped the last command.");
    }
}

void RunCommand(const std::function<void()>& command, const ErrorReporter& report) {
    try {
        command();
    } catch (...) {
        report(CurrentFaultText());
    }
}

} // namespace vq::forms
