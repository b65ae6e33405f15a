// The fills of a bit's segments, shared by every picture of a bit (the details window's and the
// bus window's): mid-tones that keep black quantum numbers readable and stand apart on light and
// dark windows alike.
#pragma once

#include <QColor>

namespace vq::ui {

inline const QColor kSyncFill(0x9A, 0xA0, 0xA6);
inline const QColor kPropagationFill(0xE8, 0xA3, 0x3D);
inline const QColor kPhase1Fill(0x4C, 0x8B, 0xF5);
inline const QColor kPhase2Fill(0x34, 0xA8, 0x53);

} // namespace vq::ui
