// BitTimingDetails, the "Bit timing details" window: what one listed register value means on a
// bus. The main window shows a proposal in it, with the inputs of the run that listed it; the
// window draws one bit, says its figures in words (real rate and error, real sample point, Nb,
// Tq, the oscillator tolerance at the chosen SJW and the margin the rate's error leaves, the
// longest round trip and bus at the node delay that keep a margin), and offers the register value
// with the chosen SJW for pasting. Below, a Linux PC adapter's matching setting: a controller and
// its CAN clock chosen, the `ip link` command and the register values that set the adapter to match
// this line (engine/analysis/host_match.h), and the pair's room for its oscillators in words.
//
// Data flow: bus length and node delay give the round-trip propagation delay; with it the
// engine's details of the proposal are worked out again on every change of an input, the SJW
// box's range follows the largest SJW, and the picture, the words, the register value and the
// adapter's match follow the details and the SJW at once. Escape closes the window.
#pragma once

#include "engine/analysis/bit_analysis.h"
#include "engine/analysis/host_match.h"
#include "runtime/forms/form.h"
#include "ui/details_window/bit_picture.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <optional>
#include <span>

namespace vq::ui {

class BitTimingDetails : public forms::Form {
public:
    explicit BitTimingDetails(std::span<const forms::EventBinding<BitTimingDetails>> wiring);

    // Shows the window (modeless) for `proposal` as listed by a run with `inputs`; a window
    // that opens goes beside `mainWindow`, an open one stays where it is and switches to it. The
    // SJW starts at the largest the setting allows (and follows that largest one down and up again
    // as the bus changes, until the user picks one); the bus inputs stay as they are while the
    // window is open, since they describe the bus, not the line. Unload closes the window; the next
    // ShowProposal opens it with a bus of 0 m and 0 ns.
    void ShowProposal(const engine::Proposal& proposal, const engine::SearchInputs& inputs,
                      const QWidget& mainWindow);

    // Event handlers, wired by the application's event table.
    void BusLength_Change();
    void NodeDelay_Change();
    void Sjw_Change();
    void Copy_Click();
    void CopyAsC_Click();
    void HostController_Change();
    void HostClock_Change();
    void CopyIpLink_Click();
    void CopyHostRegisters_Click();
    void CheckBus_Click();

    // The details shown (at the chosen SJW), for tests; empty while no proposal is shown.
    const std::optional<engine::ProposalDetails>& details() const { return details_; }
    // The adapter's ip link command as its Copy button copies it; empty when none is offered.
    const QString& ipLinkCommand() const { return ipLinkCommand_; }

protected:
    void CreateControls(QWidget& window) override;

private:
    struct Shown {
        engine::Proposal proposal;
        engine::SearchInputs inputs;
    };

    void Refresh();
    void RefreshHost();

    std::optional<Shown> shown_;
    // At the SJW of the SJW box while the setting is usable, else at none.
    std::optional<engine::ProposalDetails> details_;
    // The user's SJW; the largest the controller allows until changed.
    int chosenSjw_ = engine::kVq824tLimits.sjw_max_tq;
    QString ipLinkCommand_;
    // The adapter's match while its row offers one (a command to set it); "Check a bus…" takes it.
    std::optional<engine::HostMatch> hostMatch_;

    BitPicture* Picture = nullptr;
    QLabel* RateText = nullptr;
    QLabel* SamplePointText = nullptr;
    QLabel* QuantaText = nullptr;
    QLabel* PropagationText = nullptr;
    QLabel* ToleranceText = nullptr;
    QLabel* LongestBusText = nullptr;
    QLabel* ReferenceText = nullptr; // the room left beside a standard node
    QSpinBox* BusLength = nullptr;
    QSpinBox* NodeDelay = nullptr;
    QSpinBox* Sjw = nullptr;
    QLabel* Register = nullptr;
    QPushButton* Copy = nullptr;
    QPushButton* CopyAsC = nullptr;
    QComboBox* HostController = nullptr;
    QComboBox* HostClock = nullptr;
    QLabel* IpLink = nullptr;
    QPushButton* CopyIpLink = nullptr;
    QLabel* HostRegisters = nullptr;
    QPushButton* CopyHostRegisters = nullptr;
    QLabel* HostBudget = nullptr;
    QPushButton* CheckBus = nullptr;
};

} // namespace vq::ui
