// BitTimingDetails, the "Bit timing details" window: what one listed register value means on a
// bus. The main window shows a proposal in it, with the inputs of the run that listed it; the
// window draws one bit, says its figures in words (real rate and error, real sample point, Nb,
// Tq, the oscillator tolerance at the chosen SJW and the margin the rate's error leaves, the
// longest round trip and bus at the node delay that keep a margin), and offers the register value
// with the chosen SJW for pasting. Below, a Linux PC adapter's matching setting: a controller and
// its CAN clock chosen, the `ip link` command and the register values that set the adapter to match
// this line (engine/analysis/host_match.h), the same setting as a systemd-networkd [CAN] section,
// a python-can BitTiming and PCAN-Basic's BTR0BTR1 word, each with its Copy, and the pair's room
// for its oscillators in words. The controller and clock also come from the adapter's own
// `ip -details -json` output, opened or pasted as the bus window takes it: a controller the table
// lacks is matched by its limits.
//
// Data flow: bus length and node delay give the round-trip propagation delay; with it the
// engine's details of the proposal are worked out again on every change of an input, the SJW
// box's range follows the largest SJW, and the picture, the words, the register value and the
// adapter's match follow the details and the SJW at once. Escape closes the window.
#pragma once

#include "engine/analysis/bit_analysis.h"
#include "engine/analysis/host_match.h"
#include "files/bus_file.h"
#include "runtime/forms/form.h"
#include "ui/details_window/bit_picture.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <functional>
#include <memory>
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
    void CopyHostNetworkd_Click();
    void CopyHostPythonCan_Click();
    void CopyHostPcanBasic_Click();
    void CheckBus_Click();
    void OpenHostJson_Click();
    void PasteHostJson_Click();

    // The adapter that `ip -details -json` output describes, as the adapter to match: read from
    // the file at `path` off the GUI thread (a regular file only), or from `json`, named
    // `shown_as` in messages. A fault is reported and the adapter shown stays; the file's read
    // ends with HostJsonRead.
    void OpenHostJsonFile(const QString& path);
    bool UseHostJson(const QByteArray& json, const QString& shown_as);
    // Calls `read` with true when a file opened by OpenHostJsonFile was read and shown, false
    // when it was refused.
    void SetHostJsonRead(std::function<void(bool shown)> read) { hostJsonRead_ = std::move(read); }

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
    void ShowAdapter(files::IpDetailsAdapter adapter);
    void RefreshToolForms(const engine::HostMatch* match);

    std::optional<Shown> shown_;
    // At the SJW of the SJW box while the setting is usable, else at none.
    std::optional<engine::ProposalDetails> details_;
    // The user's SJW; the largest the controller allows until changed.
    int chosenSjw_ = engine::kVq824tLimits.sjw_max_tq;
    QString ipLinkCommand_;
    // The limits of the last ip -details adapter whose controller the table lacks, chosen by the
    // controller box's item that carries kFileControllerRole.
    std::shared_ptr<const engine::ControllerLimits> fileController_;
    QString lastHostJsonFolder_;
    std::function<void(bool shown)> hostJsonRead_;
    // The other tools' forms as their Copy buttons copy them; empty when none is offered.
    QString networkdSection_;
    QString pythonCanTiming_;
    QString pcanBasicWord_;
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
    QLabel* HostNetworkd = nullptr;
    QPushButton* CopyHostNetworkd = nullptr;
    QLabel* HostPythonCan = nullptr;
    QPushButton* CopyHostPythonCan = nullptr;
    QLabel* HostPcanBasic = nullptr;
    QPushButton* CopyHostPcanBasic = nullptr;
    QLabel* HostBudget = nullptr;
    QPushButton* OpenHostJson = nullptr;
    QPushButton* PasteHostJson = nullptr;
    QPushButton* CheckBus = nullptr;
};

} // namespace vq::ui
