/*
 * Fills a help dialog with fixed text in a box that the user can only look at. CreateControls
 * makes the box and the two buttons, and Form_Load then writes the text through the pointer it
 * left in InfoMsg, so the controls must exist first. The text grows line by line: each step reads
 * back what the box holds and sets it again, longer.
 */
#include "ui/help_dialog/help_msg.h"

#include <QKeySequence>
#include <QWheelEvent>

#include <array>

namespace vq::ui {

MultiLineTextBox::MultiLineTextBox(QWidget* parent)
    : QPlainTextEdit(parent) {
    // For the user it behaves as a disabled box (no focus, no editing, no selection, no
    // scrolling, no menu), yet it stays enabled, so that screen readers read it as text and not
    // as an unavailable control.
    setReadOnly(true);
    // Must follow setReadOnly(true), which itself sets the interaction flags and would make the
    // text selectable again.
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFocusPolicy(Qt::NoFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    viewport()->setCursor(Qt::ArrowCursor);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WordWrap);
    QPalette colours = palette();
    // Both colours are fixed together, so a dark desktop palette cannot leave black text on a dark
    // base.
    colours.setColor(QPalette::Base, forms::ColourFromValue(forms::kWhite));
    colours.setColor(QPalette::Text, forms::ColourFromValue(forms::kBlack));
    setPalette(colours);
}

// Keeps two forms of the text: "a\r\n" stays three characters in text_, for Text() to return,
// while the widget receives "a\n".
void MultiLineTextBox::SetText(std::string text) {
    text_ = std::move(text);
    QString shown = forms::ToQString(text_);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setPlainText(shown);
}

// The border goes on after the base class has painted, or the box's own background could cover it.
void MultiLineTextBox::paintEvent(QPaintEvent* event) {
    QPlainTextEdit::paintEvent(event);
    forms::DrawFlatBorder(*viewport(), forms::ColourFromValue(forms::kBlack));
}

// Hidden scroll bars alone would not stop the wheel from scrolling; an ignored event passes on to
// the parent widget.
void MultiLineTextBox::wheelEvent(QWheelEvent* event) {
    event->ignore();
}

HelpMsg::HelpMsg(std::span<const forms::EventBinding<HelpMsg>> wiring)
    : Form(*this, wiring,
           {.kind = forms::WindowFrame::Kind::Dialog,
            .name = "HelpMsg",
            .caption = "How to use this tool",
            .clientArea = forms::TwipsRect(1815, 2175, 8070, 2775),
            .minimiseButton = false,
            .underlinedFont = false}) {}

void HelpMsg::CreateControls(QWidget& window) {
    // The window owns the box as its Qt parent, so InfoMsg must not be deleted here.
    InfoMsg = new MultiLineTextBox(&window);
    InfoMsg->setObjectName(QStringLiteral("InfoMsg"));
    InfoMsg->setGeometry(forms::TwipsRect(120, 120, 7815, 1815));
    InfoMsg->setAccessibleName(QStringLiteral("How to use this tool"));
    auto* HelpMsgOK = forms::CreateCommandButton(
        window, "HelpMsgOK", "OK", forms::TwipsRect(1080, 2040, 1935, 615),
        forms::kWindowBackground, QStringLiteral("Closes the help"));
    auto* PrintMe = forms::CreateCommandButton(
        window, "PrintMe", "Print Me !", forms::TwipsRect(4800, 2040, 2055, 615),
        forms::kWindowBackground, QStringLiteral("Prints this window"));
    // Ctrl+P prints, as in the main window; the caption stays as it is.
    PrintMe->setShortcut(QKeySequence::Print);
    QWidget::setTabOrder(HelpMsgOK, PrintMe);
}

void HelpMsg::Form_Load() {
    const std::string lineBreak = "\r\n";
    InfoMsg->SetText("1) Give the CAN Input Frequency: CPU freq." + lineBreak);
    const std::array<std::string, 9> nextLines = {
        "2) Give the desired Baudrate.",
        "3) Click on the 'Calculate >>' button.",
        "4) Pick one of the proposals for BTR.",
        "(The parameter SJW is always set to 0 since its value depends of the application.)",
        "",
        "Whilst every effort has been made to ensure the accuracy of information contained",
        "in this tool the author cannot be held responsible for any consequences",
        "arising from its use. Please report any errors to fax " + std::string(kErrorReportFax) +
            ".",
        "",
    };
    for (const std::string& line : nextLines) {
        // SetText replaces the whole content, hence the old text in front; an empty entry adds
        // just a line break.
        InfoMsg->SetText(InfoMsg->Text() + line + lineBreak);
    }
}

void HelpMsg::HelpMsgOK_Click() {
    Unload();
}

void HelpMsg::PrintMe_Click() {
    PrintForm();
}

} // namespace vq::ui
