/*
 * Paints one bit of each node as a row of coloured segments on a shared time scale, and puts the
 * same facts into words for the accessible description. SetBus copies the bus and its report,
 * writes the description and asks for a new layout and repaint; paintEvent then works from those
 * copies alone. ShapeOf turns a node and its report into quanta and nanoseconds for both the
 * painting and the words. Nodes and their reports are matched by index, so the report must be that
 * of the same bus.
 */
#include "ui/bus_window/bus_picture.h"

#include "engine/model/ratio.h"
#include "runtime/forms/accessible_widgets.h"
#include "ui/pictures/legend.h"
#include "ui/pictures/segment_colours.h"

#include <QPainter>

#include <algorithm>
#include <array>

namespace vq::ui {
namespace {

// Heights in lines of the font.
constexpr double kRowLines = 1.9;
// Leaves 0.6 of a line per row, 0.3 above and 0.3 below the bar. The sample point's mark reaches
// 0.25 beyond the bar on either side and so stays inside its row.
constexpr double kBarLines = 1.3;
// Measured from the axis line to the legend. The nominal bit's text starts 0.9 of a line below the
// axis and is one line high, ending at 1.9, so it clears the legend.
constexpr double kAxisLines = 2.2;
constexpr double kLegendLines = 1.4;

// One node's bit as it is drawn. prop_tq and ps1_tq together make up time segment 1; the
// synchronisation quantum is left out of the counts but is part of both times.
struct BitShape {
    double tq_ns;
    int prop_tq; // the propagation quanta drawn: all of time segment 1 at most
    int ps1_tq;
    int ps2_tq;
    double sample_point_ns;
    double bit_ns;
};

// Splits time segment 1 into propagation and phase 1. With tseg1 13, a prop_seg_tq of 8 and quanta
// of 125 ns, it gives 8 and 5, and the sample point lies at (1 + 13) * 125 = 1750 ns. A
// prop_seg_tq of 15 is cut to 13 and leaves phase 1 with 0, so the bar never grows past the real
// segment.
BitShape ShapeOf(const engine::BusNode& node, const engine::NodeReport& report) {
    const int tseg1 = node.timing.tseg1_tq;
    const int prop = std::min(report.prop_seg_tq, tseg1);
    const double tq_ns = report.figures.tq_ns.ToDouble();
    return {tq_ns,
            prop,
            tseg1 - prop,
            node.timing.tseg2_tq,
            (1 + tseg1) * tq_ns,
            report.figures.nb_tq * tq_ns};
}

QString Number(const engine::Ratio& value, int decimals) {
    return QString::fromStdString(engine::TrimmedDecimalText(value, decimals));
}

// Why node `i` fails, for the description: ", fails: " and each reason; empty for a node that
// works.
QString FailureWords(const engine::Bus& bus, const engine::BusReport& report, std::size_t i) {
    if (report.nodes[i].ok) {
        return {};
    }
    QStringList reasons;
    // The failures are those of the whole bus, so they are filtered by node as well as by kind.
    // The controller's name goes into the text, so a node with a broken rule needs its controller
    // pointer set.
    for (const engine::BusFinding& failure : report.failures) {
        if (failure.kind == engine::FindingKind::RuleBroken && failure.node == i) {
            reasons << QString::fromStdString(
                engine::RuleBreachText(failure.rule, bus.nodes[i].controller->name));
        }
    }
    // A missing tolerance is a reason of its own, beside the broken rules, and both can appear for
    // one node.
    if (!report.nodes[i].tolerance_percent) {
        reasons << QStringLiteral("time segment 1 cannot hold the round trip");
    }
    return QStringLiteral(", fails: ") + reasons.join(QStringLiteral(" and "));
}

} // namespace

// Gives the picture's content as text: a sentence for each node in the bus's order, then the
// spread. The quanta come from ShapeOf, so picture and words agree on how time segment 1 is split,
// even where the propagation part was cut.
QString BusPictureDescription(const engine::Bus& bus, const engine::BusReport& report) {
    if (bus.nodes.empty()) {
        return QStringLiteral("No nodes.");
    }
    QString text = QStringLiteral("One bit of each node to one time scale, aligned at the "
                                  "synchronisation edge.");
    for (std::size_t i = 0; i < bus.nodes.size(); ++i) {
        const engine::BusNode& node = bus.nodes[i];
        const engine::NodeReport& figures = report.nodes[i];
        const BitShape shape = ShapeOf(node, figures);
        // The times are worked out with exact ratios and rounded just for the text, not taken from
        // the doubles in `shape`. The last place holds the reasons of a failing node and is empty
        // for a working one.
        text += QStringLiteral(" %1: %2 quanta of %3 ns, %4 propagation, %5 phase 1, %6 phase 2; "
                               "sample point at %7 ns (%8 %)%9.")
                    .arg(QString::fromStdString(node.name))
                    .arg(figures.figures.nb_tq)
                    .arg(Number(figures.figures.tq_ns, 3))
                    .arg(shape.prop_tq)
                    .arg(shape.ps1_tq)
                    .arg(shape.ps2_tq)
                    .arg(Number(figures.figures.tq_ns * engine::Ratio(1 + node.timing.tseg1_tq), 3))
                    .arg(QString::fromStdString(
                        engine::DecimalText(figures.figures.sample_point_percent, 2)))
                    .arg(FailureWords(bus, report, i));
    }
    text +=
        QStringLiteral(" The sample points spread over %1 points.")
            .arg(QString::fromStdString(engine::DecimalText(report.sample_point_spread_points, 2)));
    return text;
}

BusPicture::BusPicture(QWidget* parent)
    : QWidget(parent) {
    forms::Announce(staticMetaObject, forms::AnnouncedAs::Image);
    setAccessibleName(QStringLiteral("Picture of one bit per node"));
    // In a layout the height stays at that of sizeHint, so extra window height does not stretch
    // the rows; extra width lengthens the time scale.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BusPicture::SetBus(const engine::Bus& bus, const engine::BusReport& report) {
    bus_ = bus;
    report_ = report;
    setAccessibleDescription(BusPictureDescription(bus_, report_));
    // The height depends on the number of nodes, so a repaint alone would leave the widget at the
    // size of the previous bus.
    updateGeometry();
    update();
}

QSize BusPicture::sizeHint() const {
    return {fontMetrics().height() * 45, minimumSizeHint().height()};
}

// The height adds up the same parts as paintEvent, so a change of the layout there must be made
// here too. Three nodes take 0.5 + 3 * 1.9 + 2.2 + 1.4 + 0.5 = 10.3 lines, or 164 pixels with a
// font 16 high. An empty bus keeps the height of one row for its message.
QSize BusPicture::minimumSizeHint() const {
    const double line = fontMetrics().height();
    const auto rows = static_cast<double>(std::max<std::size_t>(bus_.nodes.size(), 1));
    return {fontMetrics().height() * 25,
            static_cast<int>(line * (0.5 + rows * kRowLines + kAxisLines + kLegendLines + 0.5))};
}

// Goes over the nodes twice: first for the longest bit, the range of sample points and the widest
// name, which fix the scale and the left edge, then to draw. What is drawn later lies on top, so
// the order of the steps matters: spread, segments, quantum edges, outline, sample point.
void BusPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette().color(QPalette::WindowText);
    const QFontMetricsF metrics(font());
    const double line = metrics.height();
    const double margin = line * 0.5;
    QFont bold = font();
    bold.setBold(true);
    const QFontMetricsF boldMetrics(bold);
    QPen outline(ink, 1.0);
    outline.setCosmetic(true);

    // From here on at least one node is needed: the minimum sample point is seeded from the first.
    if (bus_.nodes.empty()) {
        painter.setPen(ink);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("No nodes"));
        return;
    }

    std::vector<BitShape> shapes;
    // Starting from the nominal bit keeps its dashed end within the scale even when every node's
    // bit is shorter. At 500000 bit/s it is 2000 ns. The rate must not be 0.
    double longest_ns = 1e9 / static_cast<double>(bus_.nominal_rate_bd);
    double earliest_sp = 0;
    double latest_sp = 0;
    for (std::size_t i = 0; i < bus_.nodes.size(); ++i) {
        shapes.push_back(ShapeOf(bus_.nodes[i], report_.nodes[i]));
        longest_ns = std::max(longest_ns, shapes.back().bit_ns);
        // The first node seeds the minimum, as the starting 0 would otherwise always win. The
        // maximum needs no such seed because sample points lie after 0.
        earliest_sp = i == 0 ? shapes.back().sample_point_ns
                             : std::min(earliest_sp, shapes.back().sample_point_ns);
        latest_sp = std::max(latest_sp, shapes.back().sample_point_ns);
    }

    // The names on the left (a failing node's with "FAILS"), the bits to the right of them.
    const auto labelOf = [&](std::size_t i) {
        return QString::fromStdString(bus_.nodes[i].name) +
               (report_.nodes[i].ok ? QString() : QStringLiteral(": FAILS"));
    };
    double labelWidth = 0;
    for (std::size_t i = 0; i < bus_.nodes.size(); ++i) {
        // Measured in bold for all names, the wider case, so that failing nodes' labels fit as
        // well.
        labelWidth = std::max(labelWidth, boldMetrics.horizontalAdvance(labelOf(i)));
    }
    // Long names get at most 35 % of the width, so the bits keep their room; the label is elided
    // to fit when drawn.
    labelWidth = std::min(labelWidth + line * 0.5, width() * 0.35);
    const double left = margin + labelWidth;
    const double right = width() - margin - line;
    // All rows share this scale, which makes bits of different length comparable. With 600 pixels
    // for 2000 ns it is 0.3, and a quantum of 125 ns is 37.5 pixels wide.
    const double scale = (right - left) / longest_ns; // pixels per ns
    const auto xOf = [&](double ns) { return left + ns * scale; };
    const double top = margin;
    const double rowsBottom = top + static_cast<double>(shapes.size()) * kRowLines * line;

    // The spread of the sample points, behind the bits.
    QColor spread = palette().color(QPalette::Highlight);
    spread.setAlpha(90);
    painter.setPen(Qt::NoPen);
    painter.setBrush(spread);
    // The 2 pixels added on each side keep the band visible, 4 pixels wide, when all nodes sample
    // at the same time.
    painter.drawRect(
        QRectF(xOf(earliest_sp) - 2, top, xOf(latest_sp) - xOf(earliest_sp) + 4, rowsBottom - top));

    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const BitShape& shape = shapes[i];
        const double rowTop = top + static_cast<double>(i) * kRowLines * line;
        const double barTop = rowTop + (kRowLines - kBarLines) * line / 2;
        const double barHeight = kBarLines * line;
        const bool ok = report_.nodes[i].ok;
        painter.setFont(ok ? font() : bold);
        painter.setPen(ink);
        const QString label = (ok ? metrics : boldMetrics)
                                  .elidedText(labelOf(i), Qt::ElideMiddle, labelWidth - line * 0.5);
        painter.drawText(QRectF(margin, rowTop, labelWidth, kRowLines * line),
                         Qt::AlignVCenter | Qt::AlignLeft, label);
        // Back to the widget's own font, as the axis texts after the loop are placed by its
        // metrics.
        painter.setFont(font());

        // In the order they follow in the bit. The leading 1 is the synchronisation quantum, which
        // no timing field counts.
        const std::array<std::pair<int, QColor>, 4> segments{{{1, kSyncFill},
                                                              {shape.prop_tq, kPropagationFill},
                                                              {shape.ps1_tq, kPhase1Fill},
                                                              {shape.ps2_tq, kPhase2Fill}}};
        const double cell = shape.tq_ns * scale;
        int quantum = 0;
        for (const auto& [quanta, fill] : segments) {
            // Phase 1 is empty when propagation takes all of time segment 1.
            if (quanta <= 0) {
                continue;
            }
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            // Each start is worked out from the count of quanta so far, so neighbouring segments
            // meet without a gap from summed rounding.
            painter.drawRect(QRectF(xOf(quantum * shape.tq_ns), barTop, quanta * cell, barHeight));
            quantum += quanta;
        }
        // Each quantum's edge where the quanta are wide enough to tell apart.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(outline);
        // Below 4 pixels the lines would run together and hide the colours. At 0.3 pixels per ns,
        // quanta of 25 ns (7.5 pixels) get their edges and quanta of 10 ns (3 pixels) do not.
        if (cell >= 4) {
            // The two outer edges are left to the outline below; `quantum` now holds the total of
            // all segments.
            for (int q = 1; q < quantum; ++q) {
                const double x = xOf(q * shape.tq_ns);
                painter.drawLine(QPointF(x, barTop), QPointF(x, barTop + barHeight));
            }
        }
        painter.drawRect(QRectF(xOf(0), barTop, quantum * cell, barHeight));

        // The sample point: a bold line through the bit.
        const double x = xOf(shape.sample_point_ns);
        painter.setPen(QPen(ink, 3.0));
        painter.drawLine(QPointF(x, barTop - line * 0.25),
                         QPointF(x, barTop + barHeight + line * 0.25));
        if (!ok) {
            // A failing node's bit is crossed out as well as named.
            painter.setPen(QPen(ink, 1.5, Qt::DashLine));
            painter.drawLine(QPointF(xOf(0), barTop),
                             QPointF(xOf(shape.bit_ns), barTop + barHeight));
        }
    }

    // The time axis: 0 at the synchronisation edge, the nominal bit's end dashed.
    const double axisY = rowsBottom + line * 0.3;
    painter.setPen(outline);
    painter.drawLine(QPointF(xOf(0), axisY), QPointF(xOf(longest_ns), axisY));
    const double nominal_ns = 1e9 / static_cast<double>(bus_.nominal_rate_bd);
    QPen dashed(ink, 1.0, Qt::DashLine);
    dashed.setCosmetic(true);
    painter.setPen(dashed);
    // Runs up through all the rows, so a bit that is longer or shorter than the nominal one shows
    // against it.
    painter.drawLine(QPointF(xOf(nominal_ns), top), QPointF(xOf(nominal_ns), axisY));
    painter.setPen(ink);
    painter.drawText(QRectF(xOf(0) - line, axisY, line * 6, line), Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("0 ns"));
    const QString nominalText =
        QStringLiteral("%1 ns: nominal bit")
            .arg(Number(engine::Ratio(1000000000, bus_.nominal_rate_bd), 1));
    const double nominalWidth = metrics.horizontalAdvance(nominalText) + 2;
    // Centred under the nominal bit's end, but pushed left where it would pass the right margin,
    // as happens when the nominal bit is the longest and the text is wide. It sits lower than "0
    // ns" so that the two cannot overlap on a narrow picture.
    painter.drawText(
        QRectF(std::min(xOf(nominal_ns) - nominalWidth / 2, width() - margin - nominalWidth),
               axisY + line * 0.9, nominalWidth, line),
        Qt::AlignCenter, nominalText);

    // The legend.
    Legend legend(painter, metrics, outline, ink, margin, axisY + kAxisLines * line, line);
    legend.Add(kSyncFill, QStringLiteral("Sync"));
    legend.Add(kPropagationFill, QStringLiteral("Propagation"));
    legend.Add(kPhase1Fill, QStringLiteral("Phase 1"));
    legend.Add(kPhase2Fill, QStringLiteral("Phase 2"));
    // The same translucent colour as the band itself, so the swatch has to follow any change of
    // `spread`.
    legend.Add(spread, QStringLiteral("Spread of the sample points"));
    // The sample point's mark, a line where the others have a swatch.
    const double markX = legend.x() + legend.swatch() / 2;
    painter.setPen(QPen(ink, 3.0));
    painter.drawLine(QPointF(markX, legend.top()), QPointF(markX, legend.top() + line));
    painter.setPen(ink);
    painter.drawText(
        QRectF(legend.x() + legend.swatch() + line * 0.3, legend.top(), line * 10, line),
        Qt::AlignVCenter, QStringLiteral("Sample point"));
}

} // namespace vq::ui
