// HelpMsg, the help dialog: a fixed, read-only text with the four steps of use, a note on SJW
// and a disclaimer; "OK" closes it and "Print Me !" prints it. Each opening loads the window
// anew and builds its text again.
#pragma once

#include "runtime/forms/controls.h"
#include "runtime/forms/form.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <span>
#include <string>
#include <string_view>

namespace vq::ui {

// Where users send error reports; the last line of the help text names it.
inline constexpr std::string_view kErrorReportFax = "+49 89 5550 8240";

// A multi-line text box that shows its text and takes no input: no focus, no editing, no
// selection, no scrolling, no menu. The text is kept as set, with its carriage return + line
// feed line breaks.
class MultiLineTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MultiLineTextBox(QWidget* parent);

    const std::string& Text() const { return text_; }
    void SetText(std::string text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    std::string text_;
};

class HelpMsg : public forms::Form {
public:
    explicit HelpMsg(std::span<const forms::EventBinding<HelpMsg>> wiring);

    void Form_Load();
    void HelpMsgOK_Click();
    void PrintMe_Click();

protected:
    void CreateControls(QWidget& window) override;

private:
    MultiLineTextBox* InfoMsg = nullptr;
};

} // namespace vq::ui
