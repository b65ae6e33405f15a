// BusWindow, "Bus check": the nodes of a CAN bus in a table (BusNodesModel), the bus's length
// and nominal rate, the check's verdict, failures and warnings in words (BusFindingsModel), its
// pairs in a table (BusPairsModel), the best setting of each VQ824T node with a "Use" button of
// its own (BestSettingsPanel), and a picture of one bit per node (BusPicture). Every change is
// checked again at once (a bus of 100 nodes takes milliseconds), and every edit can be undone
// (Ctrl+Z) and redone (Ctrl+Shift+Z): an undo stack of whole buses (BusEdit). The title marks
// unsaved edits, and closing the window or opening another file over them asks first: Save,
// Discard or Cancel. Open… and Save… read and write the bus file of `vq824t-btr --bus`
// (files/bus_file.h); a node also comes from `ip -details -json` output, pasted or opened. A file
// is read and checked on a thread of its own, so that the window answers meanwhile, and only a
// regular file is opened (a named pipe would wait for a writer); a save replaces a file whole or
// not at all (runtime/forms/whole_file.h).
#pragma once

#include "engine/analysis/bit_analysis.h"
#include "engine/analysis/host_match.h"
#include "runtime/forms/fault_regime.h"
#include "ui/bus_window/best_settings_panel.h"
#include "ui/bus_window/bus_findings_model.h"
#include "ui/bus_window/bus_nodes_model.h"
#include "ui/bus_window/bus_pairs_model.h"
#include "ui/bus_window/bus_picture.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableView>
#include <QUndoStack>
#include <QWidget>

#include <functional>
#include <optional>

namespace vq::ui {

class BusWindow : public QWidget {
    Q_OBJECT
public:
    // A window with an empty bus of 500000 Bd.
    explicit BusWindow(QWidget* parent = nullptr);

    // "Check a bus…" of the details window: the VQ824T setting `details` (at its SJW and CPU
    // clock) with a node delay of `delay_ps`, and the PC adapter matched to it, `adapter`
    // where one is, as nodes of the bus window that this opened before, if it is still open:
    // they replace the nodes that came from there the last time (their names and oscillators
    // kept), or are added, as one edit. Else a window opens (deleted when closed, and not
    // keeping the program running) with those nodes, the wanted rate as nominal rate and a bus
    // of `length_mm`.
    static BusWindow* CheckSetting(const engine::ProposalDetails& details, std::int64_t length_mm,
                                   std::int64_t delay_ps,
                                   const std::optional<engine::HostMatch>& adapter);

    // Closes every bus window, each asking first where it holds unsaved edits (the main
    // window's close); false, with the windows left open from the first kept one on, when the
    // user keeps one.
    static bool CloseAll();

    // Reads and checks the bus file at `path` off the GUI thread, then shows it in the window
    // and emits OpenEnded(true); on a fault the window stays as it was, the fault is reported
    // and OpenEnded(false) follows. An open asked for while another is under way replaces it.
    void OpenFile(const QString& path);
    // Writes the bus to `path`, whole or not at all; a fault is reported. True when written.
    bool SaveFile(const QString& path);
    // Reads the `ip -details -json` output in the file at `path` off the GUI thread and adds its
    // node as AddIpDetails does, then emits IpDetailsEnded.
    void OpenIpDetailsFile(const QString& path);
    // Adds the node that `ip -details -json link show DEVICE` output describes; `shown_as` names
    // the text in messages. A fault is reported. True when added.
    bool AddIpDetails(const QByteArray& json, const QString& shown_as);

    // Where faults are reported (runtime/forms/fault_regime.h): those of files, and any that
    // escapes a command of the window.
    void SetErrorReporter(forms::ErrorReporter reporter) { reportError_ = std::move(reporter); }

    BusNodesModel& Model() { return model_; }
    QUndoStack& Edits() { return edits_; }
    BestSettingsPanel& BestSettings() { return *BestSettingsLines; }

protected:
    void closeEvent(QCloseEvent* event) override;

    // Shown for the first time, the window is first fitted into the available area of its
    // screen, as the program's other windows are (runtime/forms/placement.h).
    void setVisible(bool visible) override;

signals:
    void OpenEnded(bool opened);
    void IpDetailsEnded(bool added);

private:
    void CreateControls();
    void ConnectControls();
    void LayOutControls();

    void ShowReport();
    // Where the bus holds unsaved edits, asks whether to save them: true when there are none,
    // they were saved or the user discards them; false for Cancel or a save that failed.
    bool SettleUnsaved();
    // Makes `change` one undoable edit, however many edits of the model it makes.
    void AsOneEdit(const std::function<void()>& change);
    // The node that came from the details window as `row.origin`, replaced by `row` or added.
    void TakeFromDetails(const BusNodesModel::Row& row);
    void Open();
    void Save();
    void PasteIpDetails();
    void OpenIpDetails();
    void RemoveSelected();
    // The bus's file from now on; the title names it, with the mark of unsaved edits.
    void ShowFileName(const QString& path);
    void Report(const QString& message);

    BusNodesModel model_;
    BusPairsModel pairs_{model_};
    BusFindingsModel findings_{model_};
    QUndoStack edits_;
    // Edits made while AsOneEdit runs are gathered into one.
    bool gathering_ = false;
    bool gathered_ = false;
    // `command` as a slot that runs under the windows' fault regime; the signal's arguments
    // are not passed on (the command reads what it needs from the controls).
    template <typename Command> auto Guarded(Command command) {
        return [this, command = std::move(command)](auto&&...) {
            forms::RunCommand(command, reportError_);
        };
    }
    auto Guarded(void (BusWindow::*method)()) {
        return Guarded([this, method] { (this->*method)(); });
    }

    // The reporter as it is when a fault comes, for work that ends after a SetErrorReporter.
    forms::ErrorReporter Reporter() {
        return [this](const QString& message) { reportError_(message); };
    }

    forms::ErrorReporter reportError_;
    QString lastFolder_;
    QString path_; // the bus's file; empty for a bus never opened or saved
    // Counts the opens asked for: only the latest one's result is shown.
    int opens_ = 0;
    bool fittedIntoScreen_ = false;
    QScrollArea* PageArea = nullptr; // all the controls, scrolled where the screen is too small
    QSpinBox* NominalRate = nullptr;
    QDoubleSpinBox* BusLength = nullptr;
    QPushButton* AddNode = nullptr;
    QPushButton* RemoveNode = nullptr;
    QPushButton* OpenBus = nullptr;
    QPushButton* SaveBus = nullptr;
    QPushButton* PasteIp = nullptr;
    QPushButton* OpenIp = nullptr;
    QPushButton* Undo = nullptr;
    QPushButton* Redo = nullptr;
    QTableView* Nodes = nullptr;
    QLabel* Message = nullptr;
    QListView* Verdicts = nullptr;
    QTableView* Pairs = nullptr;
    BestSettingsPanel* BestSettingsLines = nullptr;
    QScrollArea* BestArea = nullptr;
    BusPicture* Picture = nullptr;
    QScrollArea* PictureArea = nullptr;
};

} // namespace vq::ui
