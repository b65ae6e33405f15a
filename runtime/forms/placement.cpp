#include "runtime/forms/placement.h"

#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace vq::forms {
namespace {

// The frame that the window system puts around a window. A window that has not been shown has
// none yet, so the frame of a shown window of the program stands in for it.
QMargins FrameMargins(const QWidget& window) {
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other != &window && other->isVisible() && other->windowHandle() != nullptr) {
            return other->windowHandle()->frameMargins();
        }
    }
    return {};
}

// Scroll bars over a window whose client area is larger than the window: the controls move
// together, as if the client area slid under the window, and a control that takes the focus is
// scrolled into view.
class ClientAreaScroller : public QObject {
public:
    ClientAreaScroller(QWidget& window, QSize clientArea, bool horizontal, bool vertical,
                       int barExtent)
        : QObject(&window)
        , window_(window)
        , view_(0, 0, window.width() - (vertical ? barExtent : 0),
                window.height() - (horizontal ? barExtent : 0)) {
        if (horizontal) {
            horizontal_ = AddBar(Qt::Horizontal, "HorizontalScrollBar",
                                 QRect(0, view_.height(), view_.width(), barExtent),
                                 clientArea.width() - view_.width(), view_.width());
        }
        if (vertical) {
            vertical_ = AddBar(Qt::Vertical, "VerticalScrollBar",
                               QRect(view_.width(), 0, barExtent, view_.height()),
                               clientArea.height() - view_.height(), view_.height());
        }
        connect(qApp, &QApplication::focusChanged, this,
                [this](QWidget*, QWidget* focused) { Reveal(focused); });
    }

private:
    QScrollBar* AddBar(Qt::Orientation orientation, const char* name, QRect geometry, int hidden,
                       int page) {
        auto* bar = new QScrollBar(orientation, &window_);
        bar->setObjectName(QString::fromLatin1(name));
        bar->setAccessibleName(orientation == Qt::Horizontal
                                   ? QStringLiteral("Scroll the window sideways")
                                   : QStringLiteral("Scroll the window up and down"));
        bar->setFocusPolicy(Qt::NoFocus);
        bar->setGeometry(geometry);
        bar->setRange(0, hidden);
        bar->setPageStep(page);
        bar->setSingleStep(std::max(1, page / 10));
        connect(bar, &QScrollBar::valueChanged, this, &ClientAreaScroller::Scroll);
        return bar;
    }

    void Scroll() {
        const QPoint offset(horizontal_ != nullptr ? horizontal_->value() : 0,
                            vertical_ != nullptr ? vertical_->value() : 0);
        const QPoint shift = offset_ - offset;
        offset_ = offset;
        for (QWidget* control : window_.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (control != horizontal_ && control != vertical_ && !control->isWindow()) {
                control->move(control->pos() + shift);
            }
        }
    }

    // Scrolls the least that shows the start of the focused control and as much of it as fits.
    void Reveal(QWidget* focused) {
        if (focused == nullptr || focused->window() != &window_ || focused == horizontal_ ||
            focused == vertical_) {
            return;
        }
        const QRect shown(focused->mapTo(&window_, QPoint(0, 0)), focused->size());
        const auto reveal = [](QScrollBar* bar, int start, int end, int viewStart, int viewEnd) {
            if (bar == nullptr) {
                return;
            }
            if (start < viewStart) {
                bar->setValue(bar->value() - (viewStart - start));
            } else if (end > viewEnd) {
                bar->setValue(bar->value() + std::min(end - viewEnd, start - viewStart));
            }
        };
        reveal(horizontal_, shown.left(), shown.left() + shown.width(), view_.left(),
               view_.left() + view_.width());
        reveal(vertical_, shown.top(), shown.top() + shown.height(), view_.top(),
               view_.top() + view_.height());
    }

    QWidget& window_;
    QRect view_; // the part of the window that shows the client area
    QScrollBar* horizontal_ = nullptr;
    QScrollBar* vertical_ = nullptr;
    QPoint offset_; // how far the client area is scrolled
};

// Gives a window with a fixed layout the room's size at most, with a scroll bar for each
// direction in which its client area does not fit then.
void FitWithScrollBars(QWidget& window, QSize room) {
    const QSize clientArea = window.size();
    const int bar = window.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &window);
    bool horizontal = false;
    bool vertical = false;
    // The bar of one direction takes room from the other, which may then need a bar as well.
    for (int round = 0; round < 2; ++round) {
        horizontal = clientArea.width() + (vertical ? bar : 0) > room.width();
        vertical = clientArea.height() + (horizontal ? bar : 0) > room.height();
    }
    window.setFixedSize(
        (clientArea + QSize(vertical ? bar : 0, horizontal ? bar : 0)).boundedTo(room));
    new ClientAreaScroller(window, clientArea, horizontal, vertical, bar);
}

// The client size `window` takes at `width`: the height its layout needs at that width.
QSize SizeAtWidth(const QWidget& window, int width) {
    const int height =
        window.hasHeightForWidth() ? window.heightForWidth(width) : window.sizeHint().height();
    return {width, std::max(height, window.minimumSizeHint().height())};
}

// Moves `placed` onto `area` where it sticks out.
QRect ClampedInto(QRect placed, const QRect& area) {
    placed.moveRight(std::min(placed.right(), area.right()));
    placed.moveBottom(std::min(placed.bottom(), area.bottom()));
    placed.moveLeft(std::max(placed.left(), area.left()));
    placed.moveTop(std::max(placed.top(), area.top()));
    return placed;
}

} // namespace

void PlaceBeside(QWidget& window, const QWidget& anchor) {
    const QRect area = anchor.screen()->availableGeometry();
    const QRect beside = anchor.frameGeometry();
    const QMargins frame = FrameMargins(window);
    const QSize frameExtra = QSize(0, 0).grownBy(frame);
    const int preferredWidth = std::max(window.sizeHint().width(), window.width());
    const int minimumWidth = window.minimumSizeHint().width();

    struct Side {
        QRect room;    // where the window's frame may go
        QPoint corner; // the frame's top left corner, given its size
        bool fits = false;
        QSize size;          // client size
        long long shown = 0; // how much of the window the room shows
    };
    const auto place = [&](QRect room, auto corner) {
        Side side{room, {}, false, {}, 0};
        const int width = std::clamp(room.width() - frameExtra.width(), minimumWidth,
                                     std::max(minimumWidth, preferredWidth));
        side.size = SizeAtWidth(window, width);
        const QSize framed = side.size + frameExtra;
        side.fits = framed.width() <= room.width() && framed.height() <= room.height();
        side.corner = corner(framed);
        side.shown = static_cast<long long>(std::min(framed.width(), room.width())) *
                     std::min(framed.height(), room.height());
        return side;
    };
    const auto nearAnchorTop = [&](const QRect& room, int height) {
        return std::clamp(beside.top(), room.top(),
                          std::max(room.top(), room.bottom() + 1 - height));
    };
    const auto nearAnchorLeft = [&](const QRect& room, int width) {
        return std::clamp(beside.left(), room.left(),
                          std::max(room.left(), room.right() + 1 - width));
    };
    const QRect right(QPoint(beside.right() + 1, area.top()), area.bottomRight());
    const QRect below(QPoint(area.left(), beside.bottom() + 1), area.bottomRight());
    const QRect left(area.topLeft(), QPoint(beside.left() - 1, area.bottom()));
    const Side sides[] = {
        place(right,
              [&](QSize s) { return QPoint(right.left(), nearAnchorTop(right, s.height())); }),
        place(below,
              [&](QSize s) { return QPoint(nearAnchorLeft(below, s.width()), below.top()); }),
        place(left,
              [&](QSize s) {
                  return QPoint(left.right() + 1 - s.width(), nearAnchorTop(left, s.height()));
              }),
    };
    const Side* chosen = nullptr;
    for (const Side& side : sides) {
        if (side.fits) {
            chosen = &side;
            break;
        }
    }
    if (chosen == nullptr) {
        chosen = &*std::ranges::max_element(sides, {}, &Side::shown);
    }
    window.resize(chosen->size.boundedTo(area.size().shrunkBy(frame)));
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return;
    }
    window.move(ClampedInto(QRect(chosen->corner, window.size().grownBy(frame)), area).topLeft());
}

void FitIntoScreen(QWidget& window, bool fixedLayout) {
    QScreen* screen = QGuiApplication::screenAt(window.geometry().center());
    if (screen == nullptr) {
        screen = window.screen();
    }
    const QRect area = screen->availableGeometry();
    const QMargins frame = FrameMargins(window);
    const QSize room = area.size().shrunkBy(frame);
    if (window.width() > room.width() || window.height() > room.height()) {
        if (fixedLayout) {
            FitWithScrollBars(window, room);
        } else {
            window.resize(window.size().boundedTo(room));
        }
    }
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return;
    }
    // A window's position is that of its frame's top left corner.
    window.move(ClampedInto(QRect(window.pos(), window.size().grownBy(frame)), area).topLeft());
}

} // namespace vq::forms
