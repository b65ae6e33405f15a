// How screen readers announce the program's own widget classes. Qt reports a plain top-level
// widget and a painted widget as mere containers ("filler"): a window of ours is announced as a
// window (a frame), a picture as an image whose description is its accessible name.
#pragma once

#include <QMetaObject>

namespace vq::forms {

enum class AnnouncedAs { Window, Image };

// Announces every widget of the class `widgetClass` (its staticMetaObject) as `kind` from now
// on. One factory serves every class; announcing a class again changes nothing.
void Announce(const QMetaObject& widgetClass, AnnouncedAs kind);

} // namespace vq::forms
