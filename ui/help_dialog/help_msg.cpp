#include "ui/help_dialog/help_msg.h"

#include <QPainter>

#include <array>

namespace vq::ui {

MultiLineTextBox::MultiLineTextBox(QWidget* parent)
    : QPlainTextEdit(parent) {
    setReadOnly(true);
    setEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WordWrap);
    // Disabled so that it takes neither focus nor input, but the text stays fully readable.
    QPalette colours = palette();
    for (const QPalette::ColorGroup group :
         {QPalette::Disabled, QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Base, forms::ColourFromValue(forms::kWhite));
        colours.setColor(group, QPalette::Text, QColor(Qt::black));
    }
    setPalette(colours);
}

void MultiLineTextBox::SetText(std::string text) {
    text_ = std::move(text);
    QString shown = forms::ToQString(text_);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setPlainText(shown);
}

void MultiLineTextBox::paintEvent(QPaintEvent* event) {
    QPlainTextEdit::paintEvent(event);
    // The flat appearance: a plain one-line border.
    QPainter painter(viewport());
    painter.setPen(QColor(Qt::black));
    painter.drawRect(viewport()->rect().adjusted(0, 0, -1, -1));
}

HelpMsg::HelpMsg(std::span<const forms::EventBinding<HelpMsg>> wiring)
    : Form(*this, wiring) {}

void HelpMsg::CreateControls(QWidget& window) {
    window.setObjectName(QStringLiteral("HelpMsg"));
    window.setWindowTitle(QStringLiteral("How to use this tool"));
    window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    window.setFixedSize(forms::TwipsToPixels(8070), forms::TwipsToPixels(2775));
    window.move(forms::TwipsToPixels(1815), forms::TwipsToPixels(2175));
    forms::SetColours(window, forms::kTeal, forms::kWindowText);
    window.setAutoFillBackground(true);
    window.setFont(forms::SansSerifFont(8.25));

    InfoMsg = new MultiLineTextBox(&window);
    InfoMsg->setObjectName(QStringLiteral("InfoMsg"));
    InfoMsg->setGeometry(forms::TwipsRect(120, 120, 7815, 1815));
    InfoMsg->setAccessibleName(QStringLiteral("How to use this tool"));
    auto* HelpMsgOK = forms::CreateCommandButton(window, "HelpMsgOK", "OK",
                                                 forms::TwipsRect(1080, 2040, 1935, 615),
                                                 forms::kWindowBackground, QStringLiteral("OK"));
    auto* PrintMe = forms::CreateCommandButton(
        window, "PrintMe", "Print Me !", forms::TwipsRect(4800, 2040, 2055, 615),
        forms::kWindowBackground, QStringLiteral("Print this window"));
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
