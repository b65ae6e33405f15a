// The picture of a bus: one bit of every node, drawn to one time scale, stacked and aligned at
// the synchronisation edge, so that a user sees at a glance whose quanta and sample points
// differ. Each bit's quanta are coloured by segment as in the details window's picture
// (synchronisation, propagation for the node's longest round trip, phase 1, phase 2), each
// sample point is marked, the spread of the sample points is shaded across all bits, and a node
// that fails is marked in words. Drawn with QPainter at the widget's size (crisp at any scale);
// inks from the palette, so it reads under a dark palette too; the accessible description says
// the same in words.
#pragma once

#include "engine/analysis/bus.h"

#include <QWidget>

namespace vq::ui {

class BusPicture : public QWidget {
    Q_OBJECT
public:
    explicit BusPicture(QWidget* parent);

    void SetBus(const engine::Bus& bus, const engine::BusReport& report);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    engine::Bus bus_;
    engine::BusReport report_;
};

// What the picture shows, in words, for screen readers.
QString BusPictureDescription(const engine::Bus& bus, const engine::BusReport& report);

} // namespace vq::ui
