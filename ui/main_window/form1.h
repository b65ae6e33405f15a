// Form1, the main window: the two input boxes with their checks, the Calculate command that
// runs the bit-timing search into the result labels and list, and the Print and Info commands.
//
// Data flow: a box's check runs when it loses the focus and stores the number it reads in
// CpuFreqValue or BaudrateValue, marking the box valid or invalid in its tag; Calculate runs
// the search only while both tags read "True", and the search writes its texts into Tosc, Tbit
// and List1 through the controls sink.
#pragma once

#include "engine/analysis/bit_analysis.h"
#include "engine/search/input_fields.h"
#include "runtime/forms/controls.h"
#include "runtime/forms/form.h"
#include "ui/details_window/bit_timing_details.h"
#include "ui/help_dialog/help_msg.h"

#include <QPushButton>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vq::ui {

class Form1 : public forms::Form {
public:
    // `helpMsg` is the application's help dialog, which Info opens; `details` the window that
    // a double click or Enter on a proposal line opens.
    Form1(std::span<const forms::EventBinding<Form1>> wiring, HelpMsg& helpMsg,
          BitTimingDetails& details);

    // Event handlers, wired by the application's event table.
    void Baudrate_GotFocus();
    void Baudrate_KeyPress(std::int16_t& KeyAscii);
    void Baudrate_LostFocus();
    void Calculate_Click();
    void CpuFreq_GotFocus();
    void CpuFreq_KeyPress(std::int16_t& KeyAscii);
    void CpuFreq_LostFocus();
    void Form_Load();
    void Info_Click();
    void List1_DblClick();
    void List1_KeyPress(std::int16_t& KeyAscii);
    void PrintMe_Click();

    // The window's values, in MHz and Bd (read by tests).
    double cpuFreqValue() const { return CpuFreqValue; }
    double baudrateValue() const { return BaudrateValue; }
    double baudrateReal() const { return BaudrateReal; }

protected:
    void CreateControls(QWidget& window) override;

private:
    class ControlsSink;

    void Calculate_it();
    void SelectAllOf(forms::TextBox& box);
    void CheckInputBox(forms::TextBox& box, const engine::InputField& field, double& value);
    std::optional<engine::Proposal> ProposalAt(int row) const;
    void ShowDetailsOfCurrentLine();
    void ShowListMenu(int row, const QPoint& globalPosition);

    HelpMsg& helpMsg_;
    BitTimingDetails& details_;
    // The inputs of the run whose lines List1 shows; empty while it shows none.
    std::optional<engine::SearchInputs> listedInputs_;

    double BaudrateReal = 0.0;  // Bd, the real baud rate of the last listed proposal
    double CpuFreqValue = 0.0;  // MHz, as last read from CpuFreq
    double BaudrateValue = 0.0; // Bd, as last read from Baudrate

    forms::TextBox* CpuFreq = nullptr;
    forms::TextBox* Baudrate = nullptr;
    QPushButton* Calculate = nullptr;
    QPushButton* PrintMe = nullptr;
    QPushButton* Info = nullptr;
    forms::Label* Tosc = nullptr;
    forms::Label* Tbit = nullptr;
    forms::ListBox* List1 = nullptr;
};

} // namespace vq::ui
