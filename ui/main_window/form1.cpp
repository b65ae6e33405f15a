#include "ui/main_window/form1.h"

#include "engine/search/calculate_it.h"
#include "engine/search/result_texts.h"
#include "runtime/conversions.h"
#include "ui/bus_window/bus_window.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>

namespace vq::ui {
namespace {

using forms::kBlack;
using forms::kTeal;
using forms::kWindowBackground;
using forms::kWindowText;
using forms::SansSerifFont;
using forms::SetColours;

// A label that paints its back colour, or shows the teal window through when transparent.
forms::Label* AddLabel(QWidget& window, const char* name, std::string_view caption, QRect geometry,
                       const QFont& font, std::uint32_t back, std::uint32_t text, bool transparent,
                       bool autoSize = false) {
    auto* label = new forms::Label(&window, caption, autoSize);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setFont(font);
    SetColours(*label, back, text, transparent);
    return label;
}

// A text box; screen readers name it by its caption label and describe it by its quantity.
forms::TextBox* AddTextBox(QWidget& window, const char* name, std::string_view text, QRect geometry,
                           const QFont& font, const engine::InputField& field,
                           forms::Label& caption) {
    auto* box = new forms::TextBox(&window, field.typedLengthLimit);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(geometry);
    box->setFont(font);
    box->SetText(text);
    box->setAccessibleDescription(
        forms::ToQString(std::string(field.quantity) + " in " + std::string(field.unit)));
    caption.setBuddy(box);
    return box;
}

} // namespace

// Carries the search's five effects into the window's controls.
class Form1::ControlsSink : public engine::BitTimingSink {
public:
    explicit ControlsSink(Form1& form)
        : form_(form) {}

    void ClearList() override { form_.List1->Clear(); }
    void SetTosc(std::string_view caption) override { form_.Tosc->SetCaption(caption); }
    void SetTbit(std::string_view caption) override { form_.Tbit->SetCaption(caption); }
    void AddLine(std::string_view line) override { form_.List1->AddItem(line); }
    void FocusCpuFreq() override { form_.CpuFreq->SetFocus(); }

private:
    Form1& form_;
};

Form1::Form1(std::span<const forms::EventBinding<Form1>> wiring, HelpMsg& helpMsg,
             BitTimingDetails& details)
    : Form(*this, wiring,
           {.kind = forms::WindowFrame::Kind::Main,
            .name = "Form1",
            .caption = "VQ824T - Bit Timing - V2",
            .clientArea = forms::TwipsRect(1185, 1665, 10725, 5820),
            .minimiseButton = true,
            .underlinedFont = true})
    , helpMsg_(helpMsg)
    , details_(details) {
    // The main window's close ends the program: the bus windows close with it, each asking
    // first about unsaved edits, and one kept keeps the main window open too.
    SetCloseGuard(&BusWindow::CloseAll);
}

void Form1::CreateControls(QWidget& window) {
    const QFont windowFont = window.font();
    const QFont controlFont = SansSerifFont(8.25);
    const QFont titleFont = SansSerifFont(13.5, true);

    auto* Image2 = new forms::Picture(&window, QStringLiteral(":/vq824t/logo.svg"),
                                      QStringLiteral("VQ824T Tools logo"));
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(forms::TwipsRect(120, 240, 2220, 390));

    auto* Label9 =
        AddLabel(window, "Label9", "VQ824T - Bit Timing Calculation",
                 forms::TwipsRect(2640, 240, 5175, 495), titleFont, kTeal, kBlack, false);
    Label9->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    auto* Image1 = new forms::Picture(&window, QStringLiteral(":/vq824t/badge.svg"),
                                      QStringLiteral("VQ824T CAN badge"));
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(forms::TwipsRect(8880, 240, 1620, 1455));

    AddLabel(window, "Label5",
             "Please give the following parameters:", forms::TwipsRect(120, 840, 3495, 255),
             windowFont, kWindowBackground, kWindowText, true);
    AddLabel(window, "Label6", "It results:", forms::TwipsRect(5640, 840, 975, 255), windowFont,
             kTeal, kWindowText, false);
    auto* Label1 =
        AddLabel(window, "Label1", "1) CPU Freq. ( Mhz):", forms::TwipsRect(240, 1200, 1815, 255),
                 controlFont, kTeal, kWindowText, false);
    CpuFreq = AddTextBox(window, "CpuFreq", "16", forms::TwipsRect(2160, 1200, 375, 285),
                         controlFont, engine::kCpuFreqField, *Label1);
    Calculate = forms::CreateCommandButton(
        window, "Calculate", "Calculate >>>", forms::TwipsRect(3360, 1200, 2055, 615),
        kWindowBackground, QStringLiteral("Lists the register values for these inputs"));
    Calculate->setFont(controlFont);
    AddLabel(window, "Label7", "1) Tosc (ns):", forms::TwipsRect(5760, 1200, 1215, 255),
             controlFont, kTeal, kWindowText, false);
    Tosc = AddLabel(window, "Tosc", "", forms::TwipsRect(6960, 1200, 75, 195), controlFont,
                    kWindowBackground, kWindowText, true, true);
    // A screen reader reads a label's text as its name, so the value stays the name and the
    // meaning goes into the description.
    Tosc->setAccessibleDescription(QStringLiteral("Oscillator period in nanoseconds"));
    auto* Label2 =
        AddLabel(window, "Label2", "2) Baudrate (Bd):", forms::TwipsRect(240, 1680, 1815, 255),
                 controlFont, kTeal, kWindowText, false);
    Baudrate = AddTextBox(window, "Baudrate", "500000", forms::TwipsRect(2160, 1680, 855, 285),
                          controlFont, engine::kBaudrateField, *Label2);
    AddLabel(window, "Label8", "2) Tbit (\u00B5s):", forms::TwipsRect(5760, 1680, 1215, 255),
             controlFont, kTeal, kWindowText, false);
    Tbit = AddLabel(window, "Tbit", "", forms::TwipsRect(6960, 1680, 75, 195), controlFont,
                    kWindowBackground, kWindowText, true, true);
    Tbit->setAccessibleDescription(QStringLiteral("Bit time in microseconds"));
    PrintMe = forms::CreateCommandButton(window, "PrintMe", "Print Me !",
                                         forms::TwipsRect(8640, 1800, 1095, 495), kWindowBackground,
                                         QStringLiteral("Prints this window"));
    PrintMe->setFont(controlFont);
    Info =
        forms::CreateCommandButton(window, "Info", "Info", forms::TwipsRect(9840, 1800, 735, 495),
                                   kWindowBackground, QStringLiteral("Opens the help"));
    Info->setFont(controlFont);
    // The keys that desktop programs give these commands, beside the buttons, whose captions
    // stay as they are: F1 opens the help, Ctrl+P prints.
    PrintMe->setShortcut(QKeySequence::Print);
    Info->setShortcut(QKeySequence::HelpContents);
    auto* Label4 =
        AddLabel(window, "Label4",
                 "Possible Registers Configuration (Hex):", forms::TwipsRect(240, 2160, 3495, 255),
                 windowFont, kWindowBackground, kWindowText, true);

    List1 = new forms::ListBox(&window);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(forms::TwipsRect(240, 2520, 10335, 3150));
    List1->setFont(controlFont);
    List1->setFrameShape(QFrame::Box);
    List1->setFrameShadow(QFrame::Plain);
    List1->setLineWidth(1);
    // Black lines on a fixed white, not on the platform's list colour: on a dark desktop that
    // would be dark too.
    QPalette listPalette = List1->palette();
    listPalette.setColor(QPalette::Base, forms::ColourFromValue(forms::kWhite));
    listPalette.setColor(QPalette::Text, forms::ColourFromValue(kBlack));
    List1->setPalette(listPalette);
    // A list's accessible name does not come from its caption label, so it is set to the same.
    Label4->setBuddy(List1);
    List1->setAccessibleName(Label4->text());
    QObject::connect(
        List1, &forms::ListBox::LineMenuRequested, List1,
        [this](int row, const QPoint& globalPosition) { ShowListMenu(row, globalPosition); });

    QWidget::setTabOrder(CpuFreq, Baudrate);
    QWidget::setTabOrder(Baudrate, List1);
    QWidget::setTabOrder(List1, Calculate);
    QWidget::setTabOrder(Calculate, PrintMe);
    QWidget::setTabOrder(PrintMe, Info);
}

void Form1::Calculate_it() {
    details_.Unload();
    listedInputs_ = engine::SearchInputs{CpuFreqValue, BaudrateValue};
    ControlsSink sink(*this);
    engine::Calculate_it(CpuFreqValue, BaudrateValue, BaudrateReal, sink);
}

void Form1::SelectAllOf(forms::TextBox& box) {
    box.SetSelStart(0);
    box.SetSelLength(TextLength(box.Text()));
}

// The check of a box when it loses the focus: the number read is stored whatever it is; in
// range, the box is marked valid and shows the number in its shortest form; out of range, the
// list shows only the box's message, the box is marked invalid and keeps the focus.
void Form1::CheckInputBox(forms::TextBox& box, const engine::InputField& field, double& value) {
    const engine::CheckedInput checked = engine::CheckInput(field, box.Text());
    value = checked.value;
    if (checked.inRange) {
        box.SetTag(BoolText(true));
        box.SetText(ShortDecimalText(value));
        return;
    }
    details_.Unload();
    listedInputs_.reset();
    List1->Clear();
    List1->AddItem(field.rangeMessage);
    box.SetTag(BoolText(false));
    box.SetFocus();
}

void Form1::Baudrate_GotFocus() {
    SelectAllOf(*Baudrate);
}

void Form1::Baudrate_KeyPress(std::int16_t& KeyAscii) {
    if (KeyAscii == 13) {
        Calculate->setFocus(Qt::OtherFocusReason);
    }
}

void Form1::Baudrate_LostFocus() {
    CheckInputBox(*Baudrate, engine::kBaudrateField, BaudrateValue);
}

void Form1::Calculate_Click() {
    const bool baudrateValid = TextBool(Baudrate->Tag());
    const bool cpuFreqValid = TextBool(CpuFreq->Tag());
    if (baudrateValid && cpuFreqValid) {
        Calculate_it();
    }
}

void Form1::CpuFreq_GotFocus() {
    SelectAllOf(*CpuFreq);
}

void Form1::CpuFreq_KeyPress(std::int16_t& KeyAscii) {
    if (KeyAscii == 13) {
        Baudrate->SetFocus();
    }
}

void Form1::CpuFreq_LostFocus() {
    CheckInputBox(*CpuFreq, engine::kCpuFreqField, CpuFreqValue);
}

void Form1::Form_Load() {
    CpuFreqValue = 16.0;
    BaudrateValue = 500000.0;
    CpuFreq->SetTag(BoolText(true));
    Baudrate->SetTag(BoolText(true));
}

void Form1::Info_Click() {
    helpMsg_.Show(true);
}

void Form1::List1_DblClick() {
    ShowDetailsOfCurrentLine();
}

void Form1::List1_KeyPress(std::int16_t& KeyAscii) {
    if (KeyAscii == 13) {
        ShowDetailsOfCurrentLine();
    }
}

// The lines of a run stand in the order of the search, so a line's row is its proposal's place
// in a new run with the same inputs; a row beyond the proposals is the "Baudrate unreachable"
// line, and a message line has none.
std::optional<engine::Proposal> Form1::ProposalAt(int row) const {
    if (!listedInputs_ || row < 0) {
        return std::nullopt;
    }
    const std::vector<engine::Proposal> proposals = engine::ListProposals(*listedInputs_);
    if (static_cast<std::size_t>(row) >= proposals.size()) {
        return std::nullopt;
    }
    return proposals[static_cast<std::size_t>(row)];
}

void Form1::ShowDetailsOfCurrentLine() {
    if (const std::optional<engine::Proposal> proposal = ProposalAt(List1->currentRow())) {
        details_.ShowProposal(*proposal, *listedInputs_, *Window());
    }
}

// Copying from the list, beside the window's own commands; the list itself does not change.
void Form1::ShowListMenu(int row, const QPoint& globalPosition) {
    const auto copy = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    auto* menu = new QMenu(List1);
    menu->setAttribute(Qt::WA_DeleteOnClose);

    const QListWidgetItem* line = List1->item(row);
    const QString lineText = line != nullptr ? line->text() : QString();
    menu->addAction(QStringLiteral("Copy line"), [=] { copy(lineText); })
        ->setEnabled(line != nullptr);

    const std::optional<engine::Proposal> proposal = ProposalAt(row);
    const QString btrText =
        proposal ? QStringLiteral("0x") + forms::ToQString(engine::HexFormat(proposal->BTR, 4))
                 : QString();
    menu->addAction(QStringLiteral("Copy BTR value"), [=] { copy(btrText); })
        ->setEnabled(proposal.has_value());

    QString allLines;
    for (int each = 0; each < List1->count(); ++each) {
        allLines += List1->item(each)->text() + QLatin1Char('\n');
    }
    menu->addAction(QStringLiteral("Copy all lines"), [=] { copy(allLines); })
        ->setEnabled(List1->count() > 0);

    menu->popup(globalPosition);
}

void Form1::PrintMe_Click() {
    PrintForm();
}

} // namespace vq::ui
