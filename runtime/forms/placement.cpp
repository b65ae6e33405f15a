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

} // namespace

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
    QRect placed(window.pos(), window.size().grownBy(frame));
    placed.moveRight(std::min(placed.right(), area.right()));
    placed.moveBottom(std::min(placed.bottom(), area.bottom()));
    placed.moveLeft(std::max(placed.left(), area.left()));
    placed.moveTop(std::max(placed.top(), area.top()));
    window.move(placed.topLeft());
}

} // namespace vq::forms
