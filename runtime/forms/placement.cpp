#include "runtime/forms/placement.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <functional>

namespace vq::forms {
namespace {

// The frame around a shown window, in the device-independent pixels of the placement. At a
// fractional scale (1.5) the window's edges and its frame's are rounded to device pixels apart,
// which can put the frame a pixel further out: a pixel more on each side of a frame allows for
// that.
QMargins FrameMarginsOf(const QWindow& shown) {
    const QMargins frame = shown.frameMargins();
    const qreal ratio = shown.devicePixelRatio();
    if (frame.isNull() || ratio == std::floor(ratio)) {
        return frame;
    }
    return frame + QMargins(1, 1, 1, 1);
}

// The frame that the window system puts around a window. A window that has not been shown has
// none yet, so the frame of a shown window of the program stands in for it.
QMargins FrameMargins(const QWidget& window) {
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other != &window && other->isVisible() && other->windowHandle() != nullptr) {
            return FrameMarginsOf(*other->windowHandle());
        }
    }
    return {};
}

// Scroll bars over a window whose client area is larger than the window: the controls move
// together, as if the client area slid under the window, and a control that takes the focus is
// scrolled into view.
class ClientAreaScroller : public QObject {
public:
    explicit ClientAreaScroller(QWidget& window)
        : QObject(&window)
        , window_(window)
        , clientArea_(window.size()) {
        connect(qApp, &QApplication::focusChanged, this,
                [this](QWidget*, QWidget* focused) { Reveal(focused); });
    }

    // Gives the window the room's size at most, with a scroll bar for each direction in which
    // its client area does not fit then; called again when the room turns out smaller.
    void Fit(QSize room) {
        ScrollTo({});
        delete horizontal_;
        delete vertical_;
        const int bar = window_.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &window_);
        bool horizontal = false;
        bool vertical = false;
        // The bar of one direction takes room from the other, which may then need a bar as well.
        for (int round = 0; round < 2; ++round) {
            horizontal = clientArea_.width() + (vertical ? bar : 0) > room.width();
            vertical = clientArea_.height() + (horizontal ? bar : 0) > room.height();
        }
        window_.setFixedSize(
            (clientArea_ + QSize(vertical ? bar : 0, horizontal ? bar : 0)).boundedTo(room));
        view_ = QRect(0, 0, window_.width() - (vertical ? bar : 0),
                      window_.height() - (horizontal ? bar : 0));
        if (horizontal) {
            horizontal_ = AddBar(Qt::Horizontal, "HorizontalScrollBar",
                                 QRect(0, view_.height(), view_.width(), bar),
                                 clientArea_.width() - view_.width(), view_.width());
        }
        if (vertical) {
            vertical_ = AddBar(Qt::Vertical, "VerticalScrollBar",
                               QRect(view_.width(), 0, bar, view_.height()),
                               clientArea_.height() - view_.height(), view_.height());
        }
        Reveal(window_.focusWidget());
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
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            ScrollTo(QPoint(horizontal_ != nullptr ? horizontal_->value() : 0,
                            vertical_ != nullptr ? vertical_->value() : 0));
        });
        // A bar added to a window already shown is not shown with it.
        bar->setVisible(window_.isVisible());
        return bar;
    }

    void ScrollTo(QPoint offset) {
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
    QSize clientArea_; // the designed size of the window's client area
    QRect view_;       // the part of the window that shows the client area
    QPointer<QScrollBar> horizontal_;
    QPointer<QScrollBar> vertical_;
    QPoint offset_; // how far the client area is scrolled
};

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

bool IsWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Calls `refit` with the window's frame once the window manager has framed the window, where
// that frame is not `assumed` or the window's preferred size has changed since it was placed
// (the texts it was waiting for have come). A window is placed before it has a frame, going by
// the frame of another window of the program (none for the first one), whose frame may differ
// (a window the user may resize gets handles). The window system exposes the window once the
// window manager has mapped the framed window, so the frame is known by then; a window that
// gets none has none then either. The expose of the window's native window is watched, not a
// paint of the widget: a window wholly covered by its controls (a scroll area) gets no paint of
// its own.
class RefitOnceFramed : public QObject {
public:
    RefitOnceFramed(QWidget& window, QMargins assumed, std::function<void(QMargins)> refit)
        : QObject(&window)
        , window_(window)
        , assumed_(assumed)
        , placedSizeHint_(window.sizeHint())
        , refit_(std::move(refit)) {
        // The native window is made when the window is first shown, before its show event.
        window.installEventFilter(this);
        WatchNativeWindow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Show) {
            WatchNativeWindow();
        } else if (watched == handle_ && event->type() == QEvent::Expose && handle_->isExposed()) {
            handle_->removeEventFilter(this);
            window_.removeEventFilter(this);
            if (FrameMarginsOf(*handle_) != assumed_ || window_.sizeHint() != placedSizeHint_) {
                refit_(FrameMarginsOf(*handle_));
            }
            deleteLater();
        }
        return false;
    }

private:
    void WatchNativeWindow() {
        if (handle_ == nullptr && window_.windowHandle() != nullptr) {
            handle_ = window_.windowHandle();
            handle_->installEventFilter(this);
        }
    }

    QWidget& window_;
    QPointer<QWindow> handle_;
    QMargins assumed_;
    QSize placedSizeHint_;
    std::function<void(QMargins)> refit_;
};

// Gives `window` at most the size of `room`; one with a fixed layout that is too large gets
// scroll bars over its controls (`scroller`, made when first needed).
void FitSize(QWidget& window, bool fixedLayout, QSize room,
             QPointer<ClientAreaScroller>& scroller) {
    if (window.width() <= room.width() && window.height() <= room.height()) {
        return;
    }
    if (!fixedLayout) {
        window.resize(window.size().boundedTo(room));
        return;
    }
    if (scroller == nullptr) {
        scroller = new ClientAreaScroller(window);
    }
    scroller->Fit(room);
}

// Moves the window, as little as it takes, to bring its `frame` onto `area`.
void MoveFrameOnto(QWidget& window, const QRect& area, QMargins frame) {
    const QRect client = window.geometry();
    const QPoint shift =
        ClampedInto(client, area.marginsRemoved(frame)).topLeft() - client.topLeft();
    if (!shift.isNull()) {
        window.move(window.pos() + shift);
    }
}

// The client size at which `window` takes the least room of `inside` (a client size): its
// preferred width, or more where its texts then need more height than the room has, since
// wider they wrap into fewer lines. Where no width up to the room's lets it fit, it scrolls;
// it is then wide enough for its narrowest layout beside the vertical scroll bar.
QSize SizeWithin(const QWidget& window, QSize inside) {
    const int minimumWidth = window.minimumSizeHint().width();
    const int preferredWidth = std::max(window.sizeHint().width(), window.width());
    int width = std::clamp(inside.width(), minimumWidth, std::max(minimumWidth, preferredWidth));
    QSize size = SizeAtWidth(window, width);
    if (size.height() <= inside.height() || width >= inside.width()) {
        return size;
    }
    if (SizeAtWidth(window, inside.width()).height() <= inside.height()) {
        // The narrowest width that fits, between one too narrow and one wide enough.
        int narrow = width;
        int wide = inside.width();
        while (wide - narrow > 1) {
            const int middle = narrow + (wide - narrow) / 2;
            (SizeAtWidth(window, middle).height() <= inside.height() ? wide : narrow) = middle;
        }
        return SizeAtWidth(window, wide);
    }
    const int bar = window.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &window);
    return SizeAtWidth(window, std::min(inside.width(), std::max(width, minimumWidth + bar)));
}

// PlaceBeside for a window whose frame will be `frame`.
void PlaceBesideInFrame(QWidget& window, const QWidget& anchor, QMargins frame) {
    const QRect area = anchor.screen()->availableGeometry();
    const QRect beside = anchor.frameGeometry();
    const QSize frameExtra = QSize(0, 0).grownBy(frame);

    struct Side {
        QRect room;    // where the window's frame may go
        QPoint corner; // the frame's top left corner, given its size
        bool fits = false;
        QSize size;          // client size
        long long shown = 0; // how much of the window the room shows
    };
    const auto place = [&](QRect room, auto corner) {
        Side side{room, {}, false, {}, 0};
        side.size = SizeWithin(window, room.size().shrunkBy(frame));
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
    QSize size;
    if (chosen != nullptr) {
        size = chosen->size;
    } else {
        // No side has room: the window goes over the anchor on the side with the most, and
        // may then take all of the area.
        chosen = &*std::ranges::max_element(sides, {}, &Side::shown);
        size = SizeWithin(window, area.size().shrunkBy(frame));
    }
    window.resize(size.boundedTo(area.size().shrunkBy(frame)));
    if (IsWayland()) {
        return;
    }
    window.move(ClampedInto(QRect(chosen->corner, window.size().grownBy(frame)), area).topLeft());
}

} // namespace

void PlaceBeside(QWidget& window, const QWidget& anchor) {
    const QMargins frame = FrameMargins(window);
    PlaceBesideInFrame(window, anchor, frame);
    if (IsWayland()) {
        return;
    }
    new RefitOnceFramed(window, frame,
                        [&window, anchor = QPointer<const QWidget>(&anchor)](QMargins framed) {
                            if (anchor != nullptr) {
                                PlaceBesideInFrame(window, *anchor, framed);
                            }
                            MoveFrameOnto(window, window.screen()->availableGeometry(), framed);
                        });
}

void FitIntoScreen(QWidget& window, bool fixedLayout) {
    QScreen* screen = QGuiApplication::screenAt(window.geometry().center());
    if (screen == nullptr) {
        screen = window.screen();
    }
    const QRect area = screen->availableGeometry();
    const QMargins frame = FrameMargins(window);
    QPointer<ClientAreaScroller> scroller;
    FitSize(window, fixedLayout, area.size().shrunkBy(frame), scroller);
    if (IsWayland()) {
        return;
    }
    // A window's position is that of its frame's top left corner. One that nobody placed is
    // left to the window system to place.
    if (window.testAttribute(Qt::WA_Moved)) {
        window.move(ClampedInto(QRect(window.pos(), window.size().grownBy(frame)), area).topLeft());
    }
    new RefitOnceFramed(window, frame, [&window, fixedLayout, scroller](QMargins framed) mutable {
        const QRect area = window.screen()->availableGeometry();
        FitSize(window, fixedLayout, area.size().shrunkBy(framed), scroller);
        MoveFrameOnto(window, area, framed);
    });
}

} // namespace vq::forms
