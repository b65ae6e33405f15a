// The one PDF page that both a print and a saved PDF file hold. Plain painting on a QImage and
// a PDF writer, so it runs on the print thread as well as on the GUI thread.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPageLayout>
#include <QString>

namespace vq::forms {

// The page when the printer names none, or no printer was reached: the paper of the user's
// locale with a margin that most printers can print within.
QPageLayout LocalePage();

// `image` at its screen size (96 dots per inch), shrunk only if the printable area of `page` is
// smaller, at the area's top left; `title` and `creator` go into the document's information. A
// WindowError if the page cannot be drawn.
QByteArray PdfPage(const QImage& image, const QPageLayout& page, const QString& title,
                   const QString& creator);

} // namespace vq::forms
