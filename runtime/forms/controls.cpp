/*
 * Builds and colours the widgets of the windows: text and list boxes, labels, pictures and
 * buttons. Colours arrive as packed numbers, pass through ColourFromValue and are checked for
 * contrast before they reach a palette. Text arrives as UTF-8 and is converted by ToQString. The
 * text box counts selections in whole characters while Qt counts UTF-16 code units, so its
 * selection methods translate between the two.
 */
#include "runtime/forms/controls.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace vq::forms {
namespace {

// Position in UTF-16 code units of the character with index `characters` in `text`.
int CodeUnitsOfCharacters(const QString& text, std::int32_t characters) {
    int position = 0;
    for (std::int32_t i = 0; i < characters && position < text.size(); ++i) {
        // A surrogate pair is stepped over as one character, so the position never lands inside
        // it. In "a", an emoji, "b", index 2 gives 1 + 2 = 3; an index past the end gives the
        // text's size.
        position += text.at(position).isHighSurrogate() && position + 1 < text.size() ? 2 : 1;
    }
    return position;
}

} // namespace

// A top byte of 0x80 selects a palette colour by the low byte. Any other value holds red in its
// lowest byte, then green, then blue: 0x0000FF is red and 0xFF0000 is blue.
QColor ColourFromValue(std::uint32_t value) {
    if ((value & 0xFF000000U) == 0x80000000U) {
        const QPalette palette = QApplication::palette();
        switch (value & 0xFFU) {
        case 5:
            return palette.color(QPalette::Base);
        case 8:
            return palette.color(QPalette::Text);
        default:
            return palette.color(QPalette::Window);
        }
    }
    return QColor(static_cast<int>(value & 0xFFU), static_cast<int>((value >> 8) & 0xFFU),
                  static_cast<int>((value >> 16) & 0xFFU));
}

// The WCAG contrast ratio, from 1 for equal luminance to 21 for black and white (1.05 / 0.05). The
// channels are made linear before they are weighted, and the order of the arguments does not
// matter.
double ContrastRatio(const QColor& first, const QColor& second) {
    const auto luminance = [](const QColor& colour) {
        const auto linear = [](double channel) {
            return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
               0.0722 * linear(colour.blueF());
    };
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor ReadableTextColour(const QColor& text, const QColor& back) {
    constexpr double kReadableContrast = 4.5;
    if (ContrastRatio(text, back) >= kReadableContrast) {
        return text;
    }
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    // The two ratios multiply to 21, so the larger is at least about 4.58 and the fallback always
    // reaches the 4.5 asked for above.
    return ContrastRatio(black, back) >= ContrastRatio(white, back) ? black : white;
}

void SetColours(QWidget& widget, std::uint32_t back, std::uint32_t text, bool transparent) {
    const QColor backColour = ColourFromValue(back);
    // A transparent widget shows its parent's background, so contrast is measured against that. It
    // needs a parent, whose palette must already have its final colours, because they are read
    // once here.
    const QColor shownOn =
        transparent ? widget.parentWidget()->palette().color(QPalette::Window) : backColour;
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, backColour);
    palette.setColor(QPalette::WindowText, ReadableTextColour(ColourFromValue(text), shownOn));
    widget.setPalette(palette);
    widget.setAutoFillBackground(!transparent);
}

QFont SansSerifFont(double points, bool italic, bool underline) {
    // The windows are laid out for "MS Sans Serif"; where the platform lacks it, Liberation Sans
    // (same metrics class, and what Linux desktops have) stands in. The face is chosen once from
    // the list of installed families: asking for a missing family by name makes Qt resolve it
    // as an alias through the platform's font matching, a cost paid at every start.
    static const QString family =
        QFontDatabase::families().contains(QStringLiteral("MS Sans Serif"))
            ? QStringLiteral("MS Sans Serif")
            : QStringLiteral("Liberation Sans");
    QFont font(family);
    font.setPointSizeF(points);
    font.setWeight(QFont::Bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}

QPushButton* AddButton(QWidget& parent, const char* name, const QString& caption,
                       const QString& accessibleName) {
    // The parent given here owns the button and deletes it.
    auto* button = new QPushButton(caption, &parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(accessibleName);
    button->setAutoDefault(true);
    return button;
}

QString ToQString(std::string_view text) {
    // The size is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

TextBox::TextBox(QWidget* parent, int typedLengthLimit)
    : QLineEdit(parent)
    , typedLengthLimit_(typedLengthLimit) {
    setFrame(false);
    setTextMargins(2, 1, 2, 1);
    setMaxLength(typedLengthLimit_);
    // textEdited reports edits by the user but not setText, so the limit is adjusted only after
    // typing, pasting or deleting.
    connect(this, &QLineEdit::textEdited, this, &TextBox::keepTypedLengthLimit);
}

std::string TextBox::Text() const {
    return text().toStdString();
}

void TextBox::SetText(std::string_view text) {
    const QString shown = ToQString(text);
    // QLineEdit cuts any text to its maximum length, so the maximum makes room first.
    setMaxLength(std::max(typedLengthLimit_, static_cast<int>(shown.size())));
    setText(shown);
}

// Lets a longer text set by the program shrink back to the typed limit. With a limit of 5 and 8
// characters set, deleting one gives a maximum of max(5, 7) = 7, so nothing can be added until the
// text is below 5.
void TextBox::keepTypedLengthLimit() {
    setMaxLength(std::max(typedLengthLimit_, static_cast<int>(text().size())));
}

// Drops the selection and places the cursor, which is where a following SetSelLength begins; call
// this one first. A negative start counts as 0.
void TextBox::SetSelStart(std::int32_t start) {
    const int position = CodeUnitsOfCharacters(text(), std::max(0, start));
    deselect();
    setCursorPosition(position);
}

void TextBox::SetSelLength(std::int32_t length) {
    const QString current = text();
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    // The start is turned into a character count, the length is added, and the sum is turned back
    // into code units. With the cursor at 1 before an emoji, length 1 gives character 2, which is
    // code unit 3, so both halves are selected.
    const int startCharacters = static_cast<int>(current.left(start).toUcs4().size());
    const int end = CodeUnitsOfCharacters(current, startCharacters + std::max(0, length));
    setSelection(start, end - start);
}

void TextBox::SetFocus() {
    setFocus(Qt::OtherFocusReason);
}

// Remembers the present selection, or the bare cursor position with length 0, for one mouse
// release.
void TextBox::RestoreSelectionOnNextRelease() {
    restoreSelectionOnRelease_ = true;
    selectionStartToRestore_ = hasSelectedText() ? selectionStart() : cursorPosition();
    selectionLengthToRestore_ = static_cast<int>(selectedText().size());
}

void TextBox::mouseReleaseEvent(QMouseEvent* event) {
    // Qt handles the release first, so whatever it does to the selection is overridden by the
    // restore; clearing the flag leaves later clicks alone.
    QLineEdit::mouseReleaseEvent(event);
    if (restoreSelectionOnRelease_) {
        restoreSelectionOnRelease_ = false;
        setSelection(selectionStartToRestore_, selectionLengthToRestore_);
    }
}

void DrawFlatBorder(QWidget& surface, const QColor& colour) {
    QPainter painter(&surface);
    painter.setPen(colour);
    // A one-pixel outline reaches one pixel past the rectangle's width and height. For a 100 by 20
    // widget, drawing 99 by 19 keeps the right and bottom edges visible.
    painter.drawRect(surface.rect().adjusted(0, 0, -1, -1));
}

void TextBox::paintEvent(QPaintEvent* event) {
    // The border goes on after Qt's own painting, which would otherwise cover it.
    QLineEdit::paintEvent(event);
    DrawFlatBorder(*this, palette().color(QPalette::Text));
}

ListBox::ListBox(QWidget* parent)
    : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Lines stay in the order they were added, so a row number keeps matching its line.
    setSortingEnabled(false);
    setUniformItemSizes(true);
}

void ListBox::AddItem(std::string_view line) {
    addItem(ToQString(line));
}

void ListBox::contextMenuEvent(QContextMenuEvent* event) {
    // A menu opened by keyboard has no line under a pointer, so the current row is used. The row
    // is -1 when the click misses every line or no row is current; receivers must expect that.
    const int row =
        event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()).row() : currentRow();
    emit LineMenuRequested(row, event->globalPos());
}

Label::Label(QWidget* parent, std::string_view caption, bool autoSize)
    : QLabel(ToQString(caption), parent)
    , autoSize_(autoSize) {
    // Markup in a caption is shown literally instead of being interpreted.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void Label::SetCaption(std::string_view caption) {
    setText(ToQString(caption));
    if (autoSize_) {
        // Resizing keeps the top left corner in place; without auto size the label keeps its
        // geometry whatever the caption's length.
        resize(sizeHint());
    }
}

Picture::Picture(QWidget* parent, const QString& resource, const QString& description)
    : QWidget(parent)
    , renderer_(resource) {
    // For a class announced as an image, this name is also what screen readers get as the image
    // description.
    setAccessibleName(description);
}

void Picture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The picture's texts carry their own font settings; nothing of the window's font (such
    // as its underline) may leak into them.
    QFont plain = QApplication::font();
    plain.setUnderline(false);
    plain.setItalic(false);
    plain.setStrikeOut(false);
    painter.setFont(plain);
    renderer_.render(&painter, QRectF(rect()));
}

QPushButton* CreateCommandButton(QWidget& window, const char* name, std::string_view caption,
                                 QRect geometry, std::uint32_t backColour,
                                 const QString& accessibleDescription) {
    auto* button = new QPushButton(ToQString(caption), &window);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    QPalette palette = button->palette();
    const QColor back = ColourFromValue(backColour);
    palette.setColor(QPalette::Button, back);
    // The palette's own button text colour is kept if it reads well on the new background,
    // otherwise it becomes black or white.
    palette.setColor(QPalette::ButtonText,
                     ReadableTextColour(palette.color(QPalette::ButtonText), back));
    button->setPalette(palette);
    button->setAccessibleDescription(accessibleDescription);
    // Enter on a focused button activates it, as Space does; no button is a window default.
    button->setAutoDefault(true);
    button->setDefault(false);
    return button;
}

} // namespace vq::forms
