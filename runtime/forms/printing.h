// Printing a window's image, and the PDF file that stands in for the print when it fails.
//
// The image is laid out on one PDF page (the default printer's paper and printable area) and
// that page goes to the default CUPS queue as a job of its own, on the print thread
// (runtime/forms/print_service.h), so the window goes on answering while the print service is
// slow or stalled. A small window beside the printed one shows the print while it lasts and
// offers Cancel. CUPS's account of the job tells success from failure: the job must be reported
// completed, or held in a stopped queue (which is not a fault); a refused, broken-off or aborted
// job is reported with its cause and the offer to save the page as a PDF file.
#pragma once

#include "runtime/forms/form.h"

#include <QImage>
#include <QPageLayout>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class QObject;
class QWidget;

namespace vq::forms {

// A print that did not reach the printer. It carries the image and the page it was laid out
// on, so that the place that reports it can offer to save that same page as a PDF file.
class PrintError : public WindowError {
public:
    PrintError(const std::string& message, const QImage& image, const QPageLayout& page,
               const QString& title);

    const QImage& Image() const { return document_->image; }
    const QPageLayout& Page() const { return document_->page; }
    const QString& Title() const { return document_->title; }

private:
    struct Document {
        QImage image;
        QPageLayout page;
        QString title;
    };
    std::shared_ptr<const Document> document_;
};

// Reports a failed print; called on the GUI thread once the print has ended.
using PrintFaultReporter = std::function<void(const PrintError& fault)>;

// Prints the window's image, as it shows now, on the default printer as one page named after
// the window's title, and returns at once. A print asked for while another one is under way
// waits for it. A failure goes to `reportFault` if `reportContext` still exists then; an outcome
// that is no fault but not a plain success either (held in a stopped queue, still waiting when
// following it ended) is said in the small print window, which then stays until closed. A
// WindowError at once if the window is not loaded.
void PrintWindow(QWidget* window, QObject* reportContext, PrintFaultReporter reportFault);

// Whether a print of this run has not yet ended.
bool PrintUnderWay();

// Writes `image` onto one PDF page laid out as a print lays it out, whole or not at all
// (SaveWholeFile); a WindowError if the file cannot be written, and a file at `path` stays as it
// was.
void SaveImageAsPdf(const QImage& image, const QPageLayout& page, const QString& title,
                    const QString& path);

// The file dialog that asks where to save the PDF file.
QString ChoosePdfFile(QWidget* parent, const QString& suggestedPath);

// Shows the print fault's message over `parent`, in a box with the caption of the window that
// failed to print, and offers there to save the page as a PDF file instead; the file is asked
// of `choosePdfFile` and written only if one is chosen.
void ReportPrintError(QWidget* parent, const QString& caption, const PrintError& fault,
                      const PdfFileChooser& choosePdfFile);

} // namespace vq::forms
