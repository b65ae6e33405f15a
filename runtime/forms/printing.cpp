#include "runtime/forms/printing.h"

#include "runtime/forms/pdf_page.h"
#include "runtime/forms/print_service.h"
#include "runtime/forms/whole_file.h"

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QWidget>

#include <memory>
#include <string>

namespace vq::forms {
namespace {

// Every text that printing shows the user.
namespace text {

const char* const kNotLoaded = "The window is not loaded, so it cannot be printed.";
const QString kSaveInstead = QStringLiteral("You can save the window as a PDF file instead.");
const QString kSaveButton = QStringLiteral("Save as PDF…");
const QString kSaveDialogTitle = QStringLiteral("Save the window as a PDF file");
const QString kPdfFilter = QStringLiteral("PDF files (*.pdf)");

const QString kWaiting = QStringLiteral("Waiting for the print before this one…");
const QString kCloseButton = QStringLiteral("Close");

QString ProgressTitle(const QString& title) {
    return QStringLiteral("Printing \u201c%1\u201d").arg(title);
}

const QString kPdfFile = QStringLiteral("The PDF file");

} // namespace text

// A print's small window beside the printed one: what the print waits for, and Cancel. It
// shows only when a print takes longer than a glance, and goes when the print ends, unless the
// outcome is a notice, which it then shows until closed.
QProgressDialog* NewProgressWindow(QWidget* window, const QString& title) {
    constexpr int kShowAfterMilliseconds = 400;
    auto* progress = new QProgressDialog(window);
    progress->setObjectName(QStringLiteral("PrintProgress"));
    progress->setAccessibleName(text::ProgressTitle(title));
    progress->setWindowTitle(text::ProgressTitle(title));
    progress->setWindowModality(Qt::NonModal);
    // The user may go on typing in the printed window meanwhile.
    progress->setAttribute(Qt::WA_ShowWithoutActivating);
    // Closing deletes the dialog, so whoever keeps it past this call needs a QPointer.
    progress->setAttribute(Qt::WA_DeleteOnClose);
    // Reaching the maximum would otherwise reset and hide the dialog, and ShowNotice sets value 1
    // of 1 on a window that has to stay.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    // An empty range makes the bar show activity without a percentage, as no measure of progress
    // is known.
    progress->setRange(0, 0);
    // This asks about earlier prints only, because PrintWindow creates the dialog before it queues
    // its own. Made after queuing, it would say that it waits for a print before it even when
    // there is none.
    progress->setLabelText(PrintUnderWay() ? text::kWaiting : QString());
    progress->setMinimumDuration(kShowAfterMilliseconds);
    progress->setValue(0);
    return progress;
}

// A notice is of a print that has not completed (held in a stopped queue, no longer followed):
// its window says so in words, with no bar, which would read as done or as still under way.
void ShowNotice(QProgressDialog& progress, const QString& notice) {
    progress.setRange(0, 1);
    progress.setValue(0);
    for (QProgressBar* bar : progress.findChildren<QProgressBar*>()) {
        bar->hide();
    }
    progress.setLabelText(notice);
    progress.setCancelButtonText(text::kCloseButton);
    progress.show();
}

// A slash in the title would be read as a folder, so "Q1/Q2" is offered as "Q1-Q2.pdf".
QString SuggestedPdfPath(const QString& title) {
    QString fileName = title;
    fileName.replace(QLatin1Char('/'), QLatin1Char('-'));
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The location may be unknown or name a folder that was never created; the home folder then
    // takes its place.
    if (folder.isEmpty() || !QDir(folder).exists()) {
        folder = QDir::homePath();
    }
    return QDir(folder).filePath(fileName + QStringLiteral(".pdf"));
}

} // namespace

// The document sits behind a shared pointer, so copies of the error share one picture, page and
// title.
PrintError::PrintError(const std::string& message, const QImage& image, const QPageLayout& page,
                       const QString& title)
    : WindowError(message)
    , document_(std::make_shared<const Document>(Document{image, page, title})) {}

void PrintWindow(QWidget* window, QObject* reportContext, PrintFaultReporter reportFault) {
    if (window == nullptr) {
        throw WindowError(text::kNotLoaded);
    }
    const QImage image = window->grab().toImage();
    const QString title = window->windowTitle();
    const QPointer<QProgressDialog> progress = NewProgressWindow(window, title);
    const QPointer<QObject> context = reportContext;
    PrintService& service = PrintService::Instance();
    const PrintService::JobId job = service.Print(
        image, title, QGuiApplication::applicationDisplayName(),
        [progress](const QString& text) {
            if (progress != nullptr) {
                progress->setLabelText(text);
            }
        },
        [progress, context, reportFault, image, title](const PrintOutcome& outcome) {
            const bool notice = outcome.kind == PrintOutcome::Kind::Held ||
                                outcome.kind == PrintOutcome::Kind::StillQueued;
            if (progress != nullptr) {
                // From here on, the button and the close box only close the window.
                QObject::disconnect(progress, &QProgressDialog::canceled, nullptr, nullptr);
                if (notice && !outcome.words.empty()) {
                    ShowNotice(*progress, QString::fromStdString(outcome.words));
                    QObject::connect(progress, &QProgressDialog::canceled, progress,
                                     &QWidget::close);
                } else {
                    // Gone before a message opens: a deleteLater() alone leaves it on top of a
                    // modal message box until that box is closed.
                    progress->hide();
                    progress->deleteLater();
                }
            }
            if (outcome.kind == PrintOutcome::Kind::Failed && context != nullptr) {
                reportFault(PrintError(outcome.words, image, outcome.page, title));
            }
        });
    // Cancel, or closing the window, gives the print up.
    QObject::connect(progress, &QProgressDialog::canceled, progress, [progress, job] {
        PrintService::Instance().Cancel(job);
        progress->close();
    });
}

// Stays true until the last outcome has been reported, and reads a map that belongs to the GUI
// thread, so call it only there.
bool PrintUnderWay() {
    return PrintService::Instance().Busy();
}

void SaveImageAsPdf(const QImage& image, const QPageLayout& page, const QString& title,
                    const QString& path) {
    const QByteArray pdf = PdfPage(image, page, title, QGuiApplication::applicationDisplayName());
    SaveWholeFile(path, pdf, text::kPdfFile);
}

// Returns an empty string when the user cancels. The default suffix turns a typed "plan" into
// "plan.pdf".
QString ChoosePdfFile(QWidget* parent, const QString& suggestedPath) {
    QFileDialog dialog(parent, text::kSaveDialogTitle, suggestedPath, text::kPdfFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

// Blocks in a modal box until the user answers, so `fault` has to outlive the whole call.
// `choosePdfFile` supplies the path, and an empty one means that nothing is saved.
void ReportPrintError(QWidget* parent, const QString& caption, const PrintError& fault,
                      const PdfFileChooser& choosePdfFile) {
    QMessageBox box(QMessageBox::Critical, caption, QString::fromUtf8(fault.what()),
                    QMessageBox::Close, parent);
    box.setInformativeText(text::kSaveInstead);
    QPushButton* save = box.addButton(text::kSaveButton, QMessageBox::AcceptRole);
    save->setObjectName(QStringLiteral("SaveAsPdf"));
    // Enter closes the box, so saving takes a deliberate choice.
    box.setDefaultButton(QMessageBox::Close);
    box.exec();
    if (box.clickedButton() != save) {
        return;
    }
    const QString path = choosePdfFile(parent, SuggestedPdfPath(fault.Title()));
    if (path.isEmpty()) {
        return;
    }
    // A failed save is shown in a plain box without another offer to save, and the error does not
    // reach the caller.
    try {
        SaveImageAsPdf(fault.Image(), fault.Page(), fault.Title(), path);
    } catch (const WindowError& saveFault) {
        QMessageBox::critical(parent, caption, QString::fromUtf8(saveFault.what()));
    }
}

} // namespace vq::forms
