/*
 * Asks for `ip -details -json` output through two modal dialogs, one for pasted text and one for a
 * file name, and turns the exceptions of reading it into message text for the callers to report.
 */
#include "ui/bus_window/ip_details_dialogs.h"

#include "runtime/errors.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <new>

namespace vq::ui {
namespace {

constexpr const char* kJsonFileFilter = "ip -details -json output (*.json);;All files (*)";

} // namespace

// OK on an empty box yields an empty array, not nullopt, so the callers still hand it to the
// reader; nullopt means the dialog was not accepted.
std::optional<QByteArray> AskForPastedIpDetails(QWidget& parent) {
    QDialog dialog(&parent);
    dialog.setWindowTitle(QStringLiteral("Paste ip -details -json output"));
    auto* caption = new QLabel(
        QStringLiteral("The output of ip -details -json link show DEVICE (one device):"), &dialog);
    auto* text = new QPlainTextEdit(&dialog);
    text->setObjectName(QStringLiteral("IpDetailsText"));
    text->setAccessibleName(QStringLiteral("ip -details -json output"));
    caption->setBuddy(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(caption);
    layout->addWidget(text);
    layout->addWidget(buttons);
    dialog.resize(parent.fontMetrics().height() * 40, parent.fontMetrics().height() * 16);
    // Pasted before exec, so that a user who has just copied the output need only press OK.
    text->paste();
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return text->toPlainText().toUtf8();
}

QString AskForIpDetailsFile(QWidget& parent, QString& folder) {
    const QString path =
        QFileDialog::getOpenFileName(&parent, QStringLiteral("Open ip -details -json output"),
                                     folder, QString::fromLatin1(kJsonFileFilter));
    // A cancelled dialog leaves `folder` as it was, so the next one starts in the folder chosen
    // last.
    if (!path.isEmpty()) {
        folder = QFileInfo(path).absolutePath();
    }
    return path;
}

// Turns these two kinds of fault into text; another exception passes on to the caller. An empty
// result means success, so `not_done` should not be empty.
QString ReadingFault(const std::function<void()>& read, const QString& not_done) {
    try {
        read();
        return {};
    } catch (const InvalidArgument& fault) {
        return not_done + QLatin1Char('\n') + QString::fromStdString(fault.what());
    } catch (const std::bad_alloc&) {
        return not_done + QStringLiteral("\nThere is not enough memory for it.");
    }
}

} // namespace vq::ui
