#include "ui/details_window/bit_picture.h"

#include "runtime/conversions.h"
#include "runtime/forms/accessible_widgets.h"
#include "ui/pictures/legend.h"
#include "ui/pictures/segment_colours.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <string>

namespace vq::ui {
namespace {

struct Segment {
    const char* name;
    const char* shortName; // where the name does not fit; none where no shortening reads well
    QColor fill;
    int quanta;
};

// The segments as drawn. A delay longer than time segment 1 fills all of it; phase 1 is then 0.
std::array<Segment, 4> SegmentsOf(const engine::BitTiming& timing) {
    // With a time segment 1 of 13 quanta, a delay of 8 gives propagation 8 and phase 1 5; a delay
    // of 15 is capped at 13 and leaves 0. The four counts have to add up to nb_tq, by which
    // paintEvent divides the width.
    const int tseg1 = timing.tseg1_tq();
    const int propagation = std::min(timing.prop_seg_tq, tseg1);
    return {{{"Sync", nullptr, kSyncFill, 1},
             {"Propagation", "Prop", kPropagationFill, propagation},
             {"Phase 1", "Ph 1", kPhase1Fill, tseg1 - propagation},
             {"Phase 2", "Ph 2", kPhase2Fill, timing.phase_seg2_tq}}};
}

QString Description(const engine::ProposalDetails& details) {
    const engine::BitTiming& timing = details.timing;
    const int tseg1 = timing.tseg1_tq();
    const int sjw = timing.sjw_tq;
    // A time segment 1 of 13 and a phase 2 of 2 make 16 quanta, with the sample point after
    // quantum 14, at 87.5 %. A phase 1 below 0 is told as 0.
    std::string text = "One bit of " + std::to_string(details.figures.nb_tq) + " time quanta of " +
                       FixedDecimalText(details.figures.tq_ns, 2) + " ns: 1 synchronisation, " +
                       std::to_string(std::min(timing.prop_seg_tq, tseg1)) + " propagation, " +
                       std::to_string(std::max(timing.phase_seg1_tq, 0)) + " phase 1 and " +
                       std::to_string(timing.phase_seg2_tq) +
                       " phase 2 quanta. The sample point lies after quantum " +
                       std::to_string(1 + tseg1) + ", at " +
                       FixedDecimalText(details.figures.sample_point_percent, 2) + " % of the bit.";
    // An SJW of 0 stands for a bit without phase 1, so the sentence then gives the reason instead
    // of a range.
    if (sjw > 0) {
        text += " Resynchronisation may move it by up to " + std::to_string(sjw) +
                (sjw == 1 ? " quantum" : " quanta") + " either way (SJW " + std::to_string(sjw) +
                ").";
    } else {
        text += " The propagation delay needs " + std::to_string(timing.prop_seg_tq) +
                " quanta, more than time segment 1 holds: no phase 1 is left.";
    }
    return QString::fromStdString(text);
}

} // namespace

BitPicture::BitPicture(QWidget* parent)
    : QWidget(parent) {
    forms::Announce(staticMetaObject, forms::AnnouncedAs::Image);
    setAccessibleName(QStringLiteral("Picture of one bit"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BitPicture::SetBit(const engine::ProposalDetails& details) {
    details_ = details;
    setAccessibleDescription(Description(details));
    update();
}

// Room for the numbers of the longest bit (25 quanta) in their cells, and for the rows of the
// picture with a legend in two lines at most.
QSize BitPicture::sizeHint() const {
    return {fontMetrics().height() * 36, minimumSizeHint().height()};
}

QSize BitPicture::minimumSizeHint() const {
    constexpr int kMostQuanta = 25;
    // The two extra pixels are those paintEvent asks for around a number, and the text height
    // added to the width pays for its two half-line margins. The ten lines of height reach past a
    // second legend row, which ends 9.45 lines down; a third would not fit.
    const int cell = fontMetrics().horizontalAdvance(QStringLiteral("25")) + 2;
    return {cell * kMostQuanta + fontMetrics().height(), fontMetrics().height() * 10};
}

void BitPicture::paintEvent(QPaintEvent*) {
    if (!details_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette().color(QPalette::WindowText);
    const QFontMetricsF metrics(font());
    const double line = metrics.height();
    const double margin = line * 0.5;

    const std::array<Segment, 4> segments = SegmentsOf(details_->timing);
    const int nb = details_->figures.nb_tq;
    const int sjw = details_->timing.sjw_tq;
    const double left = margin;
    const double cellWidth = (width() - 2 * margin) / nb;
    const double namesTop = margin;
    const double cellsTop = namesTop + line * 1.3;
    const double cellsHeight = line * 2.0;
    const double cellsBottom = cellsTop + cellsHeight;
    // The SJW range is hatched in a band of its own under the cells, clear of their numbers.
    const double bandTop = cellsBottom + line * 0.15;
    const double bandHeight = line * 0.6;
    const double bandBottom = bandTop + bandHeight;
    auto xOf = [&](double quantum) { return left + quantum * cellWidth; };

    // Cells with their numbers, and each segment's name above its span where it fits.
    QPen outline(ink, 1.0);
    outline.setCosmetic(true);
    int quantum = 0;
    for (const Segment& segment : segments) {
        if (segment.quanta == 0) {
            continue;
        }
        const QRectF span(xOf(quantum), namesTop, segment.quanta * cellWidth, line * 1.2);
        const QString name = QString::fromLatin1(segment.name);
        painter.setPen(ink);
        if (metrics.horizontalAdvance(name) <= span.width()) {
            painter.drawText(span, Qt::AlignCenter, name);
        } else if (segment.shortName != nullptr && metrics.horizontalAdvance(QString::fromLatin1(
                                                       segment.shortName)) <= span.width()) {
            painter.drawText(span, Qt::AlignCenter, QString::fromLatin1(segment.shortName));
        }
        for (int cell = 0; cell < segment.quanta; ++cell, ++quantum) {
            const QRectF rect(xOf(quantum), cellsTop, cellWidth, cellsHeight);
            painter.setPen(outline);
            painter.setBrush(segment.fill);
            painter.drawRect(rect);
            const QString number = QString::number(quantum + 1);
            if (metrics.horizontalAdvance(number) + 2 <= cellWidth) {
                painter.setPen(Qt::black);
                painter.drawText(rect, Qt::AlignCenter, number);
            }
        }
    }

    // The range the sample point may move by resynchronisation: SJW quanta either side.
    const int samplePointQuantum = 1 + details_->timing.tseg1_tq();
    if (sjw > 0) {
        painter.setPen(outline);
        painter.setBrush(QBrush(ink, Qt::BDiagPattern));
        painter.drawRect(
            QRectF(xOf(samplePointQuantum - sjw), bandTop, 2 * sjw * cellWidth, bandHeight));
    }

    // The sample point: a line through the cells and an arrow up to it with its percentage.
    const double x = xOf(samplePointQuantum);
    painter.setPen(QPen(ink, 2.0));
    painter.drawLine(QPointF(x, cellsTop - line * 0.15), QPointF(x, bandBottom + line * 1.2));
    QPainterPath arrowHead;
    arrowHead.moveTo(x, bandBottom + 1.0);
    arrowHead.lineTo(x - line * 0.35, bandBottom + line * 0.6);
    arrowHead.lineTo(x + line * 0.35, bandBottom + line * 0.6);
    arrowHead.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawPath(arrowHead);
    const QString spText = QStringLiteral("SP %1\u00A0%")
                               .arg(QString::fromStdString(
                                   FixedDecimalText(details_->figures.sample_point_percent, 2)));
    const double spTextWidth = metrics.horizontalAdvance(spText) + line;
    const double spTextLeft =
        std::clamp(x - spTextWidth / 2, margin, std::max(margin, width() - margin - spTextWidth));
    painter.setPen(ink);
    painter.drawText(QRectF(spTextLeft, bandBottom + line * 1.2, spTextWidth, line * 1.2),
                     Qt::AlignCenter, spText);

    // The legend: one swatch per colour and the hatching, on a second line where the first is
    // full.
    Legend legend(painter, metrics, outline, ink, margin, bandBottom + line * 2.7, line,
                  width() - margin);
    for (const Segment& segment : segments) {
        legend.Add(segment.fill, QString::fromLatin1(segment.name));
    }
    if (sjw > 0) {
        legend.Add(QBrush(ink, Qt::BDiagPattern), QStringLiteral("SJW range"));
    }
}

} // namespace vq::ui
