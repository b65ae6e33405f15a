// Printing a window's image, and the PDF file that stands in for the print when it fails.
//
// The image is laid out on one PDF page (the default printer's paper and printable area) and
// that page goes to the default CUPS queue as a job of its own. CUPS's answer to the job tells
// success from failure: a queue can change between any check and the job, and a refused job
// must not pass for a printed one. CUPS is loaded at the first print, so a run that never
// prints never maps it. A job that reaches a stopped queue is held there, which is success.
#pragma once

#include "runtime/forms/form.h"

#include <QImage>
#include <QPageLayout>
#include <QString>

#include <memory>
#include <string>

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

// Prints the window's image, as it shows now, on the default printer as one page named after
// the window's title. A WindowError if the window is not loaded, a PrintError if the job does
// not reach the printer's queue.
void PrintWindow(QWidget* window);

// Writes `image` onto one PDF page laid out as a print lays it out; a WindowError if the file
// cannot be written. Nothing is left at `path` then.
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
