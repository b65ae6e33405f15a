/*
 * Builds a one-page PDF in memory, on the caller's page layout, with the image at its screen size
 * or smaller; a painter that cannot start or finish raises a WindowError instead of yielding a
 * partial document.
 */
#include "runtime/forms/pdf_page.h"

#include "runtime/forms/form.h"

#include <QBuffer>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

namespace vq::forms {

QPageLayout LocalePage() {
    const QPageSize paper(QLocale::system().measurementSystem() == QLocale::ImperialUSSystem
                              ? QPageSize::Letter
                              : QPageSize::A4);
    return QPageLayout(paper, QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

QByteArray PdfPage(const QImage& image, const QPageLayout& page, const QString& title,
                   const QString& creator) {
    constexpr int kDotsPerInch = 1200;
    constexpr double kScreenDotsPerInch = 96.0;
    const char* const kPageNotDrawn = "The window's image could not be laid out on a page.";
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(title);
    writer.setCreator(creator);
    writer.setResolution(kDotsPerInch);
    writer.setPageLayout(page);
    QPainter painter;
    if (!painter.begin(&writer)) {
        throw WindowError(kPageNotDrawn);
    }
    const QRectF area = writer.pageLayout().paintRectPixels(kDotsPerInch);
    // At 1200 dots per inch, an image 960 pixels wide with a device pixel ratio of 2 gets the
    // factor 1200 / (96 * 2) = 6.25 and becomes 6000 dots, or 5 inches, wide. A smaller ratio of
    // area to image, in either direction, replaces that factor for both.
    const double screenScale = kDotsPerInch / (kScreenDotsPerInch * image.devicePixelRatio());
    const double scale =
        std::min({screenScale, area.width() / image.width(), area.height() / image.height()});
    painter.drawImage(QRectF(0, 0, image.width() * scale, image.height() * scale), image,
                      QRectF(image.rect()));
    if (!painter.end()) {
        throw WindowError(kPageNotDrawn);
    }
    return pdf;
}

} // namespace vq::forms
