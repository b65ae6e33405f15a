// Where a form's window goes on the screen. A window keeps its designed position and size
// wherever its frame fits into the available area of its screen (the screen without panels and
// docks). Otherwise it moves in until it fits; a window larger than that area takes the area's
// size, and its client area, which keeps its designed layout, scrolls inside it.
#pragma once

class QWidget;

namespace vq::forms {

// Fits `window`, a top-level widget that is about to be shown for the first time, into the
// available area of the screen that its designed position lies on. A window with a fixed layout
// (`fixedLayout`) that is too large gets scroll bars over its controls; any other one is made
// smaller and lays its controls out anew. The window is moved only where the platform lets a
// client place its windows: a Wayland compositor places them itself.
void FitIntoScreen(QWidget& window, bool fixedLayout);

// Places `window`, a top-level widget with a layout that is about to be shown for the first
// time, beside the frame of `anchor` on the available area of the anchor's screen, where its
// frame fits without covering the anchor's: to the right, else below, else to the left; it takes
// its preferred size where that fits, or less down to its minimum (a narrower window wraps its
// texts into more lines). Where no side has room, it goes to the side with the most of it,
// moved onto the area. On Wayland, where the compositor places windows, it is only sized.
void PlaceBeside(QWidget& window, const QWidget& anchor);

} // namespace vq::forms
