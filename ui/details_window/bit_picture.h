// The picture of one bit of a register value: its time quanta as cells in a row, coloured by
// segment (synchronisation, propagation, phase 1, phase 2), the sample point marked by an arrow
// with its percentage, and the range the SJW lets resynchronisation move it hatched in a band
// under the cells, clear of their numbers. A segment's name stands above it where it fits, else
// a short form ("Ph 1"), else none; the legend names every colour. Drawn with
// QPainter at the widget's size, so it stays crisp at any scale; outlines and texts take the
// palette's text colour, so it reads under a dark palette too.
#pragma once

#include "engine/analysis/bit_analysis.h"

#include <QWidget>

#include <optional>

namespace vq::ui {

class BitPicture : public QWidget {
    Q_OBJECT
public:
    explicit BitPicture(QWidget* parent);

    // Shows `details` at its SJW (none when the setting cannot serve the bus: no shading). The
    // accessible description says in words what the picture shows.
    void SetBit(const engine::ProposalDetails& details);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<engine::ProposalDetails> details_;
};

} // namespace vq::ui
