// BusWindow, "Bus check": the nodes of a CAN bus in a table (BusNodesModel), the bus's length
// and nominal rate, the check's verdicts in words, the best setting of each VQ824T node with a
// button that takes it (one node at a time; off where the node has it already), and a picture of
// one bit per node (BusPicture). Every change is checked again at once (a bus of 100 nodes takes
// milliseconds). Open… and Save… read and write the bus file of `vq824t-btr --bus`
// (files/bus_file.h); a node also comes from `ip -details -json` output, pasted or opened. A file
// is read and checked on a thread of its own, so that the window answers meanwhile, and only a
// regular file is opened (a named pipe would wait for a writer); a save replaces a file whole or
// not at all (runtime/forms/whole_file.h).
#pragma once

#include "engine/analysis/bit_analysis.h"
#include "runtime/forms/fault_regime.h"
#include "ui/bus_window/bus_nodes_model.h"
#include "ui/bus_window/bus_picture.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableView>
#include <QWidget>

#include <functional>

namespace vq::ui {

class BusWindow : public QWidget {
    Q_OBJECT
public:
    // A window with an empty bus of 500000 Bd.
    explicit BusWindow(QWidget* parent = nullptr);

    // Opens a window (deleted when closed) whose first node is the VQ824T setting `details` (at
    // its SJW, its CPU clock, the wanted rate as nominal rate) on a bus of `length_mm` with a
    // node delay of `delay_ps`.
    static BusWindow* ShowFor(const engine::ProposalDetails& details, std::int64_t length_mm,
                              std::int64_t delay_ps);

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
    // "Use best setting" for the selected node: off, with kAlreadyBestWords beside it, where its
    // best setting is the one it has.
    void ShowUseBest();
    void UseBestSetting();
    void Open();
    void Save();
    void PasteIpDetails();
    void OpenIpDetails();
    void RemoveSelected();
    void ShowFileName(const QString& path);
    void Report(const QString& message);

    BusNodesModel model_;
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
    // Counts the opens asked for: only the latest one's result is shown.
    int opens_ = 0;
    bool fittedIntoScreen_ = false;
    // The rows of the best-settings list, by node.
    std::vector<int> bestRows_;

    QSpinBox* NominalRate = nullptr;
    QDoubleSpinBox* BusLength = nullptr;
    QPushButton* AddNode = nullptr;
    QPushButton* RemoveNode = nullptr;
    QPushButton* OpenBus = nullptr;
    QPushButton* SaveBus = nullptr;
    QPushButton* PasteIp = nullptr;
    QPushButton* OpenIp = nullptr;
    QTableView* Nodes = nullptr;
    QLabel* Message = nullptr;
    QListWidget* Verdicts = nullptr;
    QListWidget* BestSettings = nullptr;
    QPushButton* UseBest = nullptr;
    QLabel* UseBestNote = nullptr;
    BusPicture* Picture = nullptr;
    QScrollArea* PictureArea = nullptr;
};

} // namespace vq::ui
