// The legend under a picture of a bit: entries of a swatch and its name, left to right, each
// swatch outlined and each name in the ink, on a next line where `right` is given and an entry
// would pass it.
#pragma once

#include <QBrush>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QString>

#include <optional>

namespace vq::ui {

class Legend {
public:
    // The first line's top at `top`, from `left`, in lines of `line` pixels.
    Legend(QPainter& painter, const QFontMetricsF& metrics, const QPen& outline, const QColor& ink,
           double left, double top, double line, std::optional<double> right = std::nullopt);

    void Add(const QBrush& swatch, const QString& name);

    // Where the next entry starts.
    double x() const { return x_; }
    double top() const { return top_; }
    double swatch() const { return swatch_; }

private:
    QPainter& painter_;
    const QFontMetricsF& metrics_;
    QPen outline_;
    QColor ink_;
    double left_;
    double x_;
    double top_;
    double line_;
    double swatch_;
    std::optional<double> right_;
};

} // namespace vq::ui
