/*
 * Draws each entry at once through the caller's painter, which must outlive the legend as the
 * metrics must, and keeps a running position for the next.
 */
#include "ui/pictures/legend.h"

#include <QRectF>

namespace vq::ui {

Legend::Legend(QPainter& painter, const QFontMetricsF& metrics, const QPen& outline,
               const QColor& ink, double left, double top, double line, std::optional<double> right)
    : painter_(painter)
    , metrics_(metrics)
    , outline_(outline)
    , ink_(ink)
    , left_(left)
    , x_(left)
    , top_(top)
    , line_(line)
    , swatch_(line * 0.8)
    , right_(right) {}

void Legend::Add(const QBrush& swatch, const QString& name) {
    const double nameWidth = metrics_.horizontalAdvance(name);
    // An entry already at the left edge stays there even if too wide, so no line is left empty.
    if (right_ && x_ > left_ && x_ + swatch_ + line_ * 0.3 + nameWidth > *right_) {
        x_ = left_;
        top_ += line_ * 1.2;
    }
    painter_.setPen(outline_);
    painter_.setBrush(swatch);
    painter_.drawRect(QRectF(x_, top_ + (line_ - swatch_) / 2, swatch_, swatch_));
    x_ += swatch_ + line_ * 0.3;
    painter_.setPen(ink_);
    painter_.drawText(QRectF(x_, top_, nameWidth + 1, line_), Qt::AlignVCenter, name);
    // With a line of 20, a 50-wide name advances x_ by 16 + 6 + 50 + 20 = 92.
    x_ += nameWidth + line_;
}

} // namespace vq::ui
