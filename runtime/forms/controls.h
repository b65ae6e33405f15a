// The controls of a form: Qt widgets with the few operations the windows use on them (text,
// selection, tag, focus; clear and add for the list; caption for labels; a picture).
// Texts cross this layer as UTF-8 std::string, the form the conversions work on.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSvgRenderer>
#include <QWidget>

#include <cstdint>
#include <string>
#include <string_view>

namespace vq::forms {

// Positions and sizes of the layouts are in twips: 15 per pixel at 96 dots per inch. Qt's
// high-DPI scaling takes the pixels from there to larger screens.
constexpr int TwipsToPixels(int twips) {
    return twips / 15;
}
constexpr QRect TwipsRect(int left, int top, int width, int height) {
    return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height)};
}

// A colour written 0x00BBGGRR, or 0x800000nn for system colour nn (5: window background,
// 8: window text, taken from the application palette).
QColor ColourFromValue(std::uint32_t value);

// The colours the windows' layouts use.
inline constexpr std::uint32_t kTeal = 0x00C0C000;
inline constexpr std::uint32_t kWindowBackground = 0x80000005;
inline constexpr std::uint32_t kWindowText = 0x80000008;
inline constexpr std::uint32_t kBlack = 0x00000000;
inline constexpr std::uint32_t kWhite = 0x00FFFFFF;

// The contrast ratio of two colours, 1 to 21, from their relative luminance (sRGB).
double ContrastRatio(const QColor& first, const QColor& second);

// `text` where it reads on `back` (a contrast of 4.5:1 at least), otherwise black or white,
// whichever reads better. A system text colour is meant for the system's back colours and may
// not suit a fixed one, such as white window text on the teal of a dark desktop.
QColor ReadableTextColour(const QColor& text, const QColor& back);

// Sets a widget's back and text colours (the palette's window and window-text roles) and paints
// its back colour, unless it is transparent: then its parent shows through, and the text must
// read on the parent's back colour.
void SetColours(QWidget& widget, std::uint32_t back, std::uint32_t text, bool transparent = false);

// The windows' face, "MS Sans Serif" (substituted where the platform lacks it), always bold.
QFont SansSerifFont(double points, bool italic = false, bool underline = false);

// The flat appearance of a box: a plain one-line border just inside the edge of `surface`.
void DrawFlatBorder(QWidget& surface, const QColor& colour);

// A single-line text box with the flat appearance: a plain one-line border, no sunken frame.
// The typed-length limit applies to typing and pasting only: a text the program writes is
// shown whole (".5" rewritten as "0.5" in a two-character box) and can be read back as it
// stands.
class TextBox : public QLineEdit {
    Q_OBJECT
public:
    TextBox(QWidget* parent, int typedLengthLimit);

    std::string Text() const;
    void SetText(std::string_view text);
    // Selection in characters of the text.
    void SetSelStart(std::int32_t start);
    void SetSelLength(std::int32_t length);
    std::string Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    void SetFocus();

    // A click that brings the focus into the box moves the cursor on press; the selection the
    // focus handler made is put back on the release that ends that click (or drag).
    void RestoreSelectionOnNextRelease();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void keepTypedLengthLimit();

    int typedLengthLimit_;
    std::string tag_;
    bool restoreSelectionOnRelease_ = false;
    int selectionStartToRestore_ = 0;
    int selectionLengthToRestore_ = 0;
};

class ListBox : public QListWidget {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent);

    void Clear() { clear(); }
    void AddItem(std::string_view line);

signals:
    // A context menu is asked for: by the mouse over `row` (-1 over no line), or by the menu key
    // for the current line.
    void LineMenuRequested(int row, const QPoint& globalPosition);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};

// A label; an auto-size label grows from its top-left corner to fit each new caption.
class Label : public QLabel {
    Q_OBJECT
public:
    Label(QWidget* parent, std::string_view caption, bool autoSize = false);

    void SetCaption(std::string_view caption);

private:
    bool autoSize_;
};

// A picture drawn from an SVG resource, so that it stays crisp at any screen scale. It fills
// its control: at natural size when the control is sized to the picture, stretched otherwise.
// Screen readers report it as an image with its short description.
class Picture : public QWidget {
    Q_OBJECT
public:
    Picture(QWidget* parent, const QString& resource, const QString& description);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSvgRenderer renderer_;
};

// A push button named `name` inside `window`. Screen readers and speech input name it by its
// caption; `accessibleDescription` says what it does.
QPushButton* CreateCommandButton(QWidget& window, const char* name, std::string_view caption,
                                 QRect geometry, std::uint32_t backColour,
                                 const QString& accessibleDescription);

// A push button of a laid-out window (no geometry of its own) named `name` inside `parent`,
// with the name screen readers say. Enter on it while it has the focus presses it, as Space
// does, as on a form's command button.
QPushButton* AddButton(QWidget& parent, const char* name, const QString& caption,
                       const QString& accessibleName);

QString ToQString(std::string_view text);

} // namespace vq::forms
