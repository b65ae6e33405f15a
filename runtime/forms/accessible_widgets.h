// How screen readers announce the program's own widget classes and sentences. Qt reports a plain
// top-level widget and a painted widget as mere containers ("filler"): a window of ours is
// announced as a window (a frame), a picture as an image whose description is its accessible
// name. A label that a caption names ("Real rate") is announced by that name alone: the sentence
// it shows goes to screen readers as its description.
#pragma once

#include <QLabel>
#include <QMetaObject>
#include <QString>

namespace vq::forms {

enum class AnnouncedAs { Window, Image };

// Announces every widget of the class `widgetClass` (its staticMetaObject) as `kind` from now
// on. One factory serves every class; announcing a class again changes nothing.
void Announce(const QMetaObject& widgetClass, AnnouncedAs kind);

// Shows `text` in `sentence`, whose accessible name is its caption, and gives screen readers the
// same text as its accessible description (Qt tells them of each change): the one way the
// windows change a sentence, so that what is read never lags what is shown. `spoken` is read
// where the text shown carries marks for the eye only (no-break hyphens in a command).
void ShowSentence(QLabel& sentence, const QString& text);
void ShowSentence(QLabel& sentence, const QString& text, const QString& spoken);

} // namespace vq::forms
