/*
 * Runs the bus check window around one table model: edits in the controls, opened or pasted files
 * and the details window's settings go into model_, and its ReportChanged signal brings ShowReport
 * to refresh the rate, length, best settings and picture. An Edited signal from the model becomes
 * an undo step in edits_, or is gathered with others into a single step by AsOneEdit. The clean
 * state of that stack drives the title's modified mark and decides whether closing or opening
 * first asks about unsaved edits. Files are read and checked through OffGuiThread into a result
 * that holds either data or a fault, and only the callbacks touch the model and the widgets. The
 * constructor must create the controls before it connects and lays them out.
 */
#include "ui/bus_window/bus_window.h"

#include "engine/controllers/controller_table.h"
#include "engine/words/bus_texts.h"
#include "files/bus_file.h"
#include "runtime/forms/accessible_widgets.h"
#include "runtime/forms/controls.h"
#include "runtime/forms/placement.h"
#include "runtime/forms/whole_file.h"
#include "ui/bus_window/bus_edit.h"
#include "ui/bus_window/ip_details_dialogs.h"
#include "ui/bus_window/off_gui_thread.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>

namespace vq::ui {
namespace {

// The page's layout as the scroll area sees it: sized by its least size, not by the height its
// word-wrapped status line would take at each width, which would make the page as tall as all its
// controls' preferred heights together and scroll it on any screen.
class PageLayout : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;
    bool hasHeightForWidth() const override { return false; }
};

// The controller column's editor: a choice among the rows of the controller table.
class ControllerDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The view calls createEditor, then setEditorData to fill the choice, and setModelData to
    // write the chosen text back. The other two methods cast the editor to QComboBox without a
    // check, so this method must go on returning one.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        auto* choice = new QComboBox(parent);
        choice->setAccessibleName(QStringLiteral("Controller"));
        for (const engine::ControllerLimits* row : engine::ControllerRows()) {
            // The length is passed along with the pointer, so the conversion does not depend on a
            // terminating zero after the name.
            choice->addItem(
                QString::fromLatin1(row->name.data(), static_cast<qsizetype>(row->name.size())));
        }
        return choice;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* choice = static_cast<QComboBox*>(editor);
        const QString current = index.data(Qt::EditRole).toString();
        // A node's own controller from an ip -details file, which the table lacks, stays a choice.
        if (choice->findText(current) < 0) {
            choice->insertItem(0, current);
        }
        // The text is in the list by now, from the table or from the insertion above, so the
        // lookup gives a real index and the editor does not open with an empty choice.
        choice->setCurrentIndex(choice->findText(current));
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }
};

// A bus file read and checked, or why not.
struct OpenedBus {
    // Filled by the last step of the read, so a read that throws on the way leaves it empty.
    // Callers test this and show the fault when it is empty.
    std::optional<BusNodesModel::CheckedBus> bus;
    QString fault;
};

// A node read from an ip -details -json file, or why not.
struct OpenedNode {
    // As in OpenedBus, it has a value only if the read ran to its end.
    std::optional<BusNodesModel::Row> row;
    QString fault;
};

const QString kNotOpened = QStringLiteral("The bus file was not opened.");
// The %1 takes the text of the exception that stopped the bus file from being composed.
const QString kNotSaved = QStringLiteral("The bus file was not saved.\n%1");
const QString kNoNodeAdded = QStringLiteral("No node was added.");

// OpenFile hands this to OffGuiThread, so it works from its path and its own locals and touches no
// widget or model of the window. Exceptions inside the lambda are turned by ReadingFault into the
// text that the window shows.
OpenedBus ReadAndCheckBusFile(const QString& path) {
    OpenedBus opened;
    opened.fault = ReadingFault(
        [&] {
            const files::BusFile file = files::ReadBusFile(
                std::filesystem::path(path.toStdString()), files::FileKinds::RegularOnly);
            // The absolute folder of the bus file goes with each ip -details path into its row, so
            // the two can be put together independently of the process's working directory.
            const std::filesystem::path folder(QFileInfo(path).absolutePath().toStdString());
            std::vector<BusNodesModel::Row> rows;
            for (std::size_t i = 0; i < file.bus.nodes.size(); ++i) {
                const engine::BusNode& node = file.bus.nodes[i];
                // timing_forms and ip_details_paths run parallel to the nodes, so one index serves
                // all three. For other forms the node and the form's name make the whole row; an
                // ip_details_json node also carries its limits, folder and path. Its limits are
                // found by the address in the controller pointer, not by name.
                if (file.timing_forms[i] != "ip_details_json") {
                    rows.push_back({node, file.timing_forms[i]});
                    continue;
                }
                const auto limits = std::ranges::find_if(file.file_limits, [&](const auto& held) {
                    return held.get() == node.controller;
                });
                rows.push_back(IpDetailsRow(node, *limits, folder, file.ip_details_paths[i]));
            }
            // The check runs here as well, not only the reading, so the GUI thread is left with a
            // finished result to put into the model.
            opened.bus = BusNodesModel::Checked(file.bus.nominal_rate_bd, file.bus.length_mm,
                                                std::move(rows));
        },
        kNotOpened);
    return opened;
}

OpenedNode ReadIpDetailsFile(const QString& path) {
    OpenedNode opened;
    opened.fault = ReadingFault(
        [&] {
            const QFileInfo info(path);
            // Not const, so that the node and its limits can be moved out of it into the row.
            files::IpDetailsNode read = files::ReadIpDetailsFile(
                std::filesystem::path(path.toStdString()), files::FileKinds::RegularOnly);
            // The path is split into folder and file name, the same two parts that
            // ReadAndCheckBusFile passes for a node named in a bus file.
            opened.row =
                IpDetailsRow(std::move(read.node), std::move(read.file_limits),
                             info.absolutePath().toStdString(), info.fileName().toStdString());
        },
        kNoNodeAdded);
    return opened;
}

// The nodes that "Check a bus…" brings: the VQ824T setting and its matched PC adapter.
BusNodesModel::Row SettingRow(const engine::ProposalDetails& details, std::int64_t delay_ps) {
    // The origin given at the end marks the row as the details window's setting. TakeFromDetails
    // finds the row by that mark, not by its name, so the user may rename the node and it is still
    // updated.
    engine::BusNode node;
    node.name = "VQ824T";
    node.controller = &engine::kVq824tLimits;
    node.clock_hz = engine::ClockHzOf(details.timing.clock_mhz);
    node.timing = engine::ToQuantaTiming(details.timing);
    node.delay_ps = delay_ps;
    node.ppm_given = false; // the details window has no oscillator to give
    return {std::move(node), "btr", std::nullopt, BusNodesModel::Origin::DetailsSetting};
}

// The register form follows from the matched host controller, while the setting's row above has a
// fixed one. The match must name a host, since its pointer is followed here. The separate origin
// keeps the adapter from being taken for the VQ824T's row.
BusNodesModel::Row AdapterRow(const engine::HostMatch& match, std::int64_t delay_ps) {
    engine::BusNode node;
    node.name = "PC adapter";
    node.controller = match.host;
    node.clock_hz = match.host_clock_hz;
    node.timing = match.timing;
    node.delay_ps = delay_ps;
    node.ppm_given = false;
    return {std::move(node), files::RegisterFormOf(*match.host), std::nullopt,
            BusNodesModel::Origin::DetailsAdapter};
}

// Name and oscillator tolerance are left out on purpose of the comparison: a row that differs from
// the details window's values only in these counts as the same, and TakeFromDetails then leaves it
// alone.
bool SameSetting(const engine::BusNode& a, const engine::BusNode& b) {
    return a.controller == b.controller && a.clock_hz == b.clock_hz && a.timing == b.timing &&
           a.delay_ps == b.delay_ps && a.delay_given == b.delay_given;
}

// The window that "Check a bus…" opened and fills while it is open.
QPointer<BusWindow>& DetailsBusWindow() {
    // A QPointer turns null by itself when the window is deleted, so no dangling pointer stays
    // here. It is returned by reference because CheckSetting and closeEvent assign to it.
    static QPointer<BusWindow> window;
    return window;
}

// How many rows around those on screen a column's width is measured from.
constexpr int kRowsMeasured = 50;

// How many edits the undo stack keeps: each holds the whole bus twice.
constexpr int kEditsKept = 100;

constexpr std::int64_t kMmPerM = 1000;
constexpr const char* kBusFileFilter = "Bus files (*.toml);;All files (*)";

} // namespace

// Qt::Window makes this a window of its own even when it has a parent. The order below matters:
// ConnectControls and LayOutControls follow pointers that CreateControls sets, and ShowReport
// fills controls that must exist by then.
BusWindow::BusWindow(QWidget* parent)
    : QWidget(parent, Qt::Window) {
    forms::Announce(staticMetaObject, forms::AnnouncedAs::Window);
    setObjectName(QStringLiteral("BusWindow"));
    reportError_ = [this](const QString& message) {
        forms::ShowFaultBox(this, windowTitle(), message);
    };
    CreateControls();
    ConnectControls();
    LayOutControls();
    ShowFileName({});
    ShowReport();
}

// The nominal rate and the length are used only when a new window is opened. A window that is
// already open keeps its own, together with the nodes the user added, and takes over just the
// setting and the adapter.
BusWindow* BusWindow::CheckSetting(const engine::ProposalDetails& details, std::int64_t length_mm,
                                   std::int64_t delay_ps,
                                   const std::optional<engine::HostMatch>& adapter) {
    std::vector<BusNodesModel::Row> rows{SettingRow(details, delay_ps)};
    if (adapter) {
        rows.push_back(AdapterRow(*adapter, delay_ps));
    }
    // Must stay a reference: the assignment below is what lets the next call find this window.
    QPointer<BusWindow>& window = DetailsBusWindow();
    if (window == nullptr) {
        window = new BusWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
        // Qt ends an application when its last window with this attribute closes, so this window
        // does not count towards keeping the program running.
        window->setAttribute(Qt::WA_QuitOnClose, false);
        // The wanted rate is rounded to whole Bd, so 124999.6 becomes 125000.
        window->model_.SetBus(std::llround(details.wanted_rate_bd), length_mm, std::move(rows));
        window->show();
        return window;
    }
    // The setting and the adapter change together, so one Undo takes both back.
    window->AsOneEdit([&] {
        for (const BusNodesModel::Row& row : rows) {
            window->TakeFromDetails(row);
        }
    });
    // Clears only the minimised bit, so a window that was maximised before comes back maximised.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

// The fit is done on the first showing only, and before the base class shows the window, so it
// appears at its final size. Later calls, such as the show() in SettleUnsaved, keep the size the
// user gave it.
void BusWindow::setVisible(bool visible) {
    if (visible && !fittedIntoScreen_) {
        fittedIntoScreen_ = true;
        // Room for the whole page where the screen has it; the fit bounds the window by the screen
        // and the page scrolls within it.
        resize(size().expandedTo(PageArea->widget()->minimumSizeHint()));
        forms::FitIntoScreen(*this, false);
    }
    QWidget::setVisible(visible);
}

// Brings one row from the details window up to date. If no row has its origin, because it never
// came or the user removed it, the row is added; if the row found already has the same setting,
// nothing is changed and no undo step arises.
void BusWindow::TakeFromDetails(const BusNodesModel::Row& row) {
    const std::vector<BusNodesModel::Row>& rows = model_.Rows();
    const auto from = std::ranges::find(rows, row.origin, &BusNodesModel::Row::origin);
    if (from == rows.end()) {
        model_.AddRow(row);
    } else if (!SameSetting(from->node, row.node)) {
        model_.SetSetting(static_cast<int>(from - rows.begin()), row);
    }
}

// Returns false at the first window whose close is refused, so a caller can stop quitting. Windows
// closed before that one stay closed, and hidden ones are passed over without a question.
bool BusWindow::CloseAll() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<BusWindow*>(widget);
            window != nullptr && window->isVisible() && !window->close()) {
            return false;
        }
    }
    return true;
}

void BusWindow::closeEvent(QCloseEvent* event) {
    if (SettleUnsaved()) {
        event->accept();
        // Closed, it is deleted later: the next "Check a bus…" opens a window of its own.
        if (DetailsBusWindow() == this) {
            DetailsBusWindow() = nullptr;
        }
    } else {
        // An ignored event keeps the window open and makes close() return false, which is what
        // CloseAll tests.
        event->ignore();
    }
}

// True means that the caller may go on and drop the current bus: there was nothing unsaved, the
// edits were saved, or the user gave them up.
bool BusWindow::SettleUnsaved() {
    if (edits_.isClean()) {
        return true;
    }
    // The question may come while the window is covered or in the background, as when CloseAll
    // goes through the windows, so it is brought to the front first.
    show();
    raise();
    activateWindow();
    // The [*] in the window's title is Qt's place for the modified mark; it is taken out before
    // the title is used for the box.
    QMessageBox ask(QMessageBox::Warning, windowTitle().replace(QStringLiteral("[*]"), QString()),
                    QStringLiteral("The bus has edits that are not saved."),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    ask.setObjectName(QStringLiteral("UnsavedEdits"));
    ask.setInformativeText(QStringLiteral("Save them first?"));
    ask.setDefaultButton(QMessageBox::Save);
    switch (ask.exec()) {
    case QMessageBox::Save:
        // A bus without a file needs the dialog to get a name; one with a file is written back to
        // it without asking.
        if (path_.isEmpty()) {
            Save();
        } else {
            SaveFile(path_);
        }
        // Saving can end without a file, by a cancelled dialog or a failed write. SaveFile marks
        // the stack clean only on success, so the clean state tells whether the edits were really
        // kept.
        return edits_.isClean();
    case QMessageBox::Discard:
        // The edits are not cleared here. If the user then cancels the open dialog or the file
        // cannot be read, they are all still there.
        return true;
    default:
        return false;
    }
}

// While change runs, the Edited handler notes that something happened instead of pushing a step;
// afterwards one step is pushed with the state from before the first change. Calls must not be
// nested, since the inner one would end the gathering of the outer.
void BusWindow::AsOneEdit(const std::function<void()>& change) {
    const BusNodesModel::State before = model_.Snapshot();
    gathering_ = true;
    gathered_ = false;
    try {
        change();
    } catch (...) {
        // Without this reset, later edits by the user would only set gathered_ and never reach the
        // undo stack.
        gathering_ = false;
        throw;
    }
    gathering_ = false;
    // A change that altered nothing leaves no empty step behind and does not mark the bus as
    // modified.
    if (gathered_) {
        edits_.push(new BusEdit(model_, before));
    }
}

void BusWindow::CreateControls() {
    NominalRate = new QSpinBox(this);
    NominalRate->setObjectName(QStringLiteral("NominalRate"));
    NominalRate->setRange(1, static_cast<int>(engine::kBusNominalRateBdMax));
    NominalRate->setSuffix(QStringLiteral(" Bd"));
    NominalRate->setAccessibleName(QStringLiteral("Nominal rate in Bd"));
    // The value is reported when the entry is finished, not at each key. Otherwise typing 125000
    // would set rates of 1, 12, 125 and so on, each of them an edit of the model.
    NominalRate->setKeyboardTracking(false);

    BusLength = new QDoubleSpinBox(this);
    BusLength->setObjectName(QStringLiteral("BusLength"));
    // Three decimals of a metre are whole millimetres, the model's own unit, so a length passes
    // through the box without loss.
    BusLength->setDecimals(3);
    BusLength->setRange(0, static_cast<double>(engine::kBusLengthMmMax / kMmPerM));
    BusLength->setSuffix(QStringLiteral(" m"));
    BusLength->setAccessibleName(QStringLiteral("Bus length in metres"));
    BusLength->setKeyboardTracking(false);

    AddNode = forms::AddButton(*this, "AddNode", QStringLiteral("&Add node"),
                               QStringLiteral("Add a node like the selected one"));
    RemoveNode = forms::AddButton(*this, "RemoveNode", QStringLiteral("&Remove node"),
                                  QStringLiteral("Remove the selected nodes"));
    OpenBus = forms::AddButton(*this, "OpenBus", QStringLiteral("&Open…"),
                               QStringLiteral("Open a bus file"));
    SaveBus = forms::AddButton(*this, "SaveBus", QStringLiteral("&Save…"),
                               QStringLiteral("Save the bus file"));
    PasteIp = forms::AddButton(*this, "PasteIp", QStringLiteral("&Paste ip -details -json…"),
                               QStringLiteral("Add a node from pasted ip -details -json output"));
    OpenIp = forms::AddButton(*this, "OpenIp", QStringLiteral("Open ip -details -&json…"),
                              QStringLiteral("Add a node from an ip -details -json file"));
    Undo = forms::AddButton(*this, "Undo", QStringLiteral("Undo"),
                            QStringLiteral("Undo the last edit"));
    Redo = forms::AddButton(*this, "Redo", QStringLiteral("Redo"),
                            QStringLiteral("Redo the last undone edit"));
    // Set before anything is pushed, because Qt refuses to change the limit of a stack that is not
    // empty.
    edits_.setUndoLimit(kEditsKept);
    QAction* undo = edits_.createUndoAction(this);
    undo->setShortcuts(QKeySequence::Undo);
    QAction* redo = edits_.createRedoAction(this);
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence::Redo});
    // The actions sit in no menu or toolbar, so their shortcuts work only because they are added
    // to the window itself.
    addAction(undo);
    addAction(redo);

    Nodes = new QTableView(this);
    Nodes->setObjectName(QStringLiteral("Nodes"));
    Nodes->setAccessibleName(QStringLiteral("Nodes of the bus"));
    Nodes->setModel(&model_);
    // The view does not take ownership of a delegate; the table as its parent deletes it.
    Nodes->setItemDelegateForColumn(BusNodesModel::Controller, new ControllerDelegate(Nodes));
    // RemoveSelected asks for selectedRows(), which lists only rows selected across all columns,
    // so it depends on whole rows being selected here.
    Nodes->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab leaves the table at once; the arrow keys move between its cells.
    Nodes->setTabKeyNavigation(false);
    Nodes->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    Nodes->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Nodes->horizontalHeader()->setSectionResizeMode(BusNodesModel::Timing, QHeaderView::Stretch);
    // A column's width from the rows on screen and around, not from each of a thousand rows.
    Nodes->horizontalHeader()->setResizeContentsPrecision(kRowsMeasured);

    Message = new QLabel(this);
    Message->setObjectName(QStringLiteral("Message"));
    // Announced by what it is; what it says is its description (forms::ShowSentence).
    Message->setAccessibleName(QStringLiteral("Edit and file status"));
    Message->setWordWrap(true);
    // Messages can hold file names, and plain text keeps Qt from reading any part of them as
    // markup.
    Message->setTextFormat(Qt::PlainText);
    Message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // No message widens the window: one that holds a word longer than the window is wide (a
    // long node name) is cut at the window's edge; all of it can still be selected and copied.
    Message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    // One line each, all of one height: a line is laid out only when it is on screen.
    Verdicts = new QListView(this);
    Verdicts->setObjectName(QStringLiteral("Verdicts"));
    Verdicts->setAccessibleName(QStringLiteral("Verdict, failures and warnings"));
    Verdicts->setModel(&findings_);
    Verdicts->setUniformItemSizes(true);
    Verdicts->setWordWrap(false);
    Verdicts->setEditTriggers(QAbstractItemView::NoEditTriggers);

    Pairs = new QTableView(this);
    Pairs->setObjectName(QStringLiteral("Pairs"));
    Pairs->setAccessibleName(QStringLiteral("Pairs of nodes, the failures first, then the "
                                            "smallest slack"));
    Pairs->setModel(&pairs_);
    Pairs->setTabKeyNavigation(false);
    Pairs->setSelectionBehavior(QAbstractItemView::SelectRows);
    Pairs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Pairs->setWordWrap(false);
    Pairs->verticalHeader()->hide();
    Pairs->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One and a half times the font's height, so 24 pixels for a font 16 high. With fixed heights
    // the view need not measure its rows.
    Pairs->verticalHeader()->setDefaultSectionSize(fontMetrics().height() * 3 / 2);
    // Widths for the figures' texts, not measured row by row (half a million rows).
    const int digit = fontMetrics().horizontalAdvance(u'0');
    Pairs->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    for (int column = 0; column < BusPairsModel::ColumnCount; ++column) {
        const bool name = column == BusPairsModel::A || column == BusPairsModel::B;
        const int header =
            fontMetrics().horizontalAdvance(pairs_.headerData(column, Qt::Horizontal).toString());
        // The wider of two needs: the header with three digits of room, or 13 digits for a name
        // and 10 for a figure. With digits 8 pixels wide, a figure under a header of 60 gets
        // max(84, 80) = 84, and a name under a header of 8 gets max(32, 104) = 104.
        Pairs->setColumnWidth(column, std::max(header + digit * 3, digit * (name ? 13 : 10)));
    }
    Pairs->horizontalHeader()->setStretchLastSection(true);
    // No column chosen: the check's own order.
    Pairs->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling sorting sorts at once by the header's indicator, so the indicator must have been
    // set to no column before this line.
    Pairs->setSortingEnabled(true);

    BestSettingsLines = new BestSettingsPanel(this);
    BestSettingsLines->setObjectName(QStringLiteral("BestSettings"));

    Picture = new BusPicture(this);
    Picture->setObjectName(QStringLiteral("Picture"));
}

void BusWindow::ConnectControls() {
    connect(&model_, &BusNodesModel::ReportChanged, this, Guarded(&BusWindow::ShowReport));
    // The signal brings the state from before the edit, which is what the undo step needs to go
    // back to. Note that push() calls the command's redo() at once, at a time when the model
    // already holds the change.
    connect(&model_, &BusNodesModel::Edited, this, [this](const BusNodesModel::State& before) {
        if (gathering_) {
            gathered_ = true;
        } else {
            edits_.push(new BusEdit(model_, before));
        }
    });
    // Qt shows the modified mark at the [*] in the title, so each title set by ShowFileName must
    // contain it.
    connect(&edits_, &QUndoStack::cleanChanged, this,
            [this](bool clean) { setWindowModified(!clean); });
    connect(&edits_, &QUndoStack::canUndoChanged, Undo, &QPushButton::setEnabled);
    connect(&edits_, &QUndoStack::canRedoChanged, Redo, &QPushButton::setEnabled);
    connect(Undo, &QPushButton::clicked, &edits_, &QUndoStack::undo);
    connect(Redo, &QPushButton::clicked, &edits_, &QUndoStack::redo);
    // The stack signals only changes, and it starts empty, so the buttons' first state has to be
    // set by hand.
    Undo->setEnabled(false);
    Redo->setEnabled(false);
    connect(&model_, &BusNodesModel::EditRefused, this,
            [this](const QString& message) { forms::ShowSentence(*Message, message); });
    // The reason for a refused edit stays readable until data in the table next changes.
    connect(&model_, &BusNodesModel::dataChanged, this,
            [this] { forms::ShowSentence(*Message, {}); });
    connect(NominalRate, &QSpinBox::valueChanged, this,
            Guarded([this] { model_.SetNominalRate(NominalRate->value()); }));
    // Rounded and not cut, because the product can fall just short of a whole number: 1.005 * 1000
    // gives 1004.9999999999999, which must become 1005 and not 1004.
    connect(BusLength, &QDoubleSpinBox::valueChanged, this,
            Guarded([this] { model_.SetLength(std::llround(BusLength->value() * kMmPerM)); }));
    connect(AddNode, &QPushButton::clicked, this, Guarded([this] {
                // With no current cell, -1 says that there is no row to copy from.
                model_.AddRowLike(Nodes->currentIndex().isValid() ? Nodes->currentIndex().row()
                                                                  : -1);
                // Moves to the name in the last row, which relies on the model putting new rows at
                // the end.
                Nodes->setCurrentIndex(model_.index(model_.rowCount() - 1, BusNodesModel::Name));
            }));
    connect(RemoveNode, &QPushButton::clicked, this, Guarded(&BusWindow::RemoveSelected));
    connect(OpenBus, &QPushButton::clicked, this, Guarded(&BusWindow::Open));
    connect(SaveBus, &QPushButton::clicked, this, Guarded(&BusWindow::Save));
    connect(PasteIp, &QPushButton::clicked, this, Guarded(&BusWindow::PasteIpDetails));
    connect(OpenIp, &QPushButton::clicked, this, Guarded(&BusWindow::OpenIpDetails));
    // The panel's row number indexes the report's nodes, and at() throws if it is out of range.
    // The best timing is looked up at the time of the click, and nothing is set if the node has
    // none or already uses it, so no needless undo step arises.
    connect(BestSettingsLines, &BestSettingsPanel::UseAsked, this, [this](int row) {
        forms::RunCommand(
            [&] {
                if (const auto& best = model_.Report().nodes.at(static_cast<std::size_t>(row)).best;
                    best && !best->current) {
                    model_.SetTiming(row, best->timing);
                }
            },
            reportError_);
    });
}

void BusWindow::LayOutControls() {
    auto* busRow = new QHBoxLayout;
    auto* rateLabel = new QLabel(QStringLiteral("&Nominal rate:"), this);
    // The buddy gives the label's Alt key a target: pressing it moves the focus to the box.
    rateLabel->setBuddy(NominalRate);
    auto* lengthLabel = new QLabel(QStringLiteral("Bus &length:"), this);
    lengthLabel->setBuddy(BusLength);
    busRow->addWidget(rateLabel);
    busRow->addWidget(NominalRate);
    busRow->addSpacing(fontMetrics().height());
    busRow->addWidget(lengthLabel);
    busRow->addWidget(BusLength);
    busRow->addStretch();
    busRow->addWidget(OpenBus);
    busRow->addWidget(SaveBus);

    auto* nodeButtons = new QHBoxLayout;
    nodeButtons->addWidget(AddNode);
    nodeButtons->addWidget(RemoveNode);
    nodeButtons->addSpacing(fontMetrics().height());
    nodeButtons->addWidget(Undo);
    nodeButtons->addWidget(Redo);
    nodeButtons->addStretch();
    nodeButtons->addWidget(PasteIp);
    nodeButtons->addWidget(OpenIp);

    auto* verdictBox = new QGroupBox(QStringLiteral("Verdicts"), this);
    auto* verdictLayout = new QVBoxLayout(verdictBox);
    verdictLayout->addWidget(Verdicts);
    auto* bestBox = new QGroupBox(QStringLiteral("Best VQ824T settings"), this);
    auto* bestLayout = new QVBoxLayout(bestBox);
    BestArea = new QScrollArea(bestBox);
    BestArea->setObjectName(QStringLiteral("BestArea"));
    BestArea->setAccessibleName(QStringLiteral("Scrolled best settings"));
    BestArea->setWidgetResizable(true);
    BestArea->setFrameShape(QFrame::NoFrame);
    // The scroll area itself takes no focus, so Tab does not stop on an empty frame around the
    // settings.
    BestArea->setFocusPolicy(Qt::NoFocus);
    BestArea->setWidget(BestSettingsLines);
    bestLayout->addWidget(BestArea);
    auto* results = new QHBoxLayout;
    results->addWidget(verdictBox, 1);
    results->addWidget(bestBox, 1);
    auto* pairsBox = new QGroupBox(QStringLiteral("Pairs"), this);
    auto* pairsLayout = new QVBoxLayout(pairsBox);
    pairsLayout->addWidget(Pairs);

    PictureArea = new QScrollArea(this);
    PictureArea->setObjectName(QStringLiteral("PictureArea"));
    PictureArea->setAccessibleName(QStringLiteral("Scrolled picture of the bus"));
    PictureArea->setWidgetResizable(true);
    PictureArea->setWidget(Picture);
    PictureArea->setFrameShape(QFrame::NoFrame);

    // The controls on a page that scrolls as a whole, as the other windows do, where the screen
    // is smaller than the page's least size (a large scale or font): the window then fits its
    // screen and nothing is out of reach.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("BusPage"));
    PageArea = new QScrollArea(this);
    auto* pageArea = PageArea;
    pageArea->setObjectName(QStringLiteral("BusPageArea"));
    pageArea->setAccessibleName(QStringLiteral("Scrolled bus check"));
    pageArea->setWidgetResizable(true);
    pageArea->setFrameShape(QFrame::NoFrame);
    pageArea->setFocusPolicy(Qt::NoFocus);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pageArea);

    auto* layout = new PageLayout(page);
    layout->addLayout(busRow);
    // The nodes, the results and the pairs share spare height equally through their factors of 2;
    // the picture has no factor and gets its room from the minimum height that ShowReport sets.
    layout->addWidget(Nodes, 2);
    layout->addLayout(nodeButtons);
    layout->addWidget(Message);
    layout->addLayout(results, 2);
    layout->addWidget(pairsBox, 2);
    layout->addWidget(PictureArea);
    // Set last, as a scroll area needs the page's layout to be in place when it takes the page.
    // From here on the area owns the page.
    pageArea->setWidget(page);

    setTabOrder(NominalRate, BusLength);
    setTabOrder(BusLength, OpenBus);
    setTabOrder(OpenBus, SaveBus);
    setTabOrder(SaveBus, Nodes);
    setTabOrder(Nodes, AddNode);
    setTabOrder(AddNode, RemoveNode);
    setTabOrder(PasteIp, OpenIp);
    setTabOrder(RemoveNode, Undo);
    setTabOrder(Undo, Redo);
    setTabOrder(Redo, PasteIp);
    setTabOrder(OpenIp, Verdicts);
    setTabOrder(Verdicts, Pairs);
    // A size in font heights follows the user's font: 16 pixels give 1024 by 864. The first
    // showing may still enlarge it to hold the page or shrink it to the screen.
    resize(fontMetrics().height() * 64, fontMetrics().height() * 54);
}

// An empty path means a bus without a file, for which SettleUnsaved must ask for a name. OpenFile
// and SaveFile call this only after they have succeeded, so path_ does not name a file that
// failed.
void BusWindow::ShowFileName(const QString& path) {
    path_ = path;
    setWindowTitle(path.isEmpty()
                       ? QStringLiteral("Bus check[*]")
                       : QStringLiteral("Bus check - %1[*]").arg(QFileInfo(path).fileName()));
}

void BusWindow::Report(const QString& message) {
    reportError_(message);
}

// The whole report in the controls; the bus inputs follow the model without signalling back.
void BusWindow::ShowReport() {
    {
        // Without the blockers, setValue would emit valueChanged and the shown values would be
        // written back into the model as if the user had entered them. The inner scope ends the
        // blocking as soon as both values are set.
        const QSignalBlocker rateBlocker(NominalRate);
        const QSignalBlocker lengthBlocker(BusLength);
        NominalRate->setValue(static_cast<int>(model_.NominalRate()));
        BusLength->setValue(static_cast<double>(model_.Length()) / kMmPerM);
    }
    const engine::Bus& bus = model_.Bus();
    const engine::BusReport& report = model_.Report();
    BestSettingsLines->Show(model_, Pairs);
    Picture->SetBus(bus, report);
    // The picture whole up to about a dozen nodes; a larger bus scrolls.
    PictureArea->setMinimumHeight(
        std::min(Picture->minimumSizeHint().height(), fontMetrics().height() * 24));
}

void BusWindow::RemoveSelected() {
    std::vector<int> rows;
    for (const QModelIndex& index : Nodes->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    // When no whole row is selected, the row with the current cell is meant. With no current cell
    // either, the list goes to the model empty.
    if (rows.empty() && Nodes->currentIndex().isValid()) {
        rows.push_back(Nodes->currentIndex().row());
    }
    model_.RemoveRows(std::move(rows));
}

void BusWindow::OpenFile(const QString& path) {
    // Numbers this request, so that when several files are opened in quick succession only the
    // last one counts, in whatever order the reads finish.
    const int open = ++opens_;
    forms::ShowSentence(*Message, QStringLiteral("Reading %1…").arg(QFileInfo(path).fileName()));
    OffGuiThread<OpenedBus>(
        this, Reporter(), [path] { return ReadAndCheckBusFile(path); },
        [this, path, open](OpenedBus& opened) {
            // If A is opened as 1 and B as 2, A's result finds opens_ at 2 and is dropped without
            // a message, a change or a signal; B's callback does the rest.
            if (open != opens_) {
                return;
            }
            forms::ShowSentence(*Message, {});
            // After a fault the current bus, its file name and its undo history stay as they were.
            if (!opened.bus) {
                Report(opened.fault);
                emit OpenEnded(false);
                return;
            }
            model_.SetBus(std::move(*opened.bus));
            // The old steps belong to the bus just replaced. Clearing them after SetBus makes the
            // opened bus the start of the history, with nothing unsaved.
            edits_.clear();
            ShowFileName(path);
            emit OpenEnded(true);
        });
}

bool BusWindow::SaveFile(const QString& path) {
    std::string text;
    try {
        // The whole text is composed before the file is touched, so a bus that cannot be written
        // as a file leaves the existing one alone.
        text = model_.BusFileText(QFileInfo(path).absolutePath().toStdString());
    } catch (const InvalidArgument& fault) {
        Report(kNotSaved.arg(QString::fromStdString(fault.what())));
        return false;
    }
    try {
        forms::SaveWholeFile(path, QByteArrayView(text.data(), static_cast<qsizetype>(text.size())),
                             QStringLiteral("The bus file"));
    } catch (const forms::WindowError& fault) {
        Report(QString::fromStdString(fault.what()));
        return false;
    }
    // Reached only when the file is written. This clears the modified mark, and an Undo from here
    // makes the bus count as unsaved again.
    edits_.setClean();
    ShowFileName(path);
    return true;
}

// Unlike OpenFile it keeps no request number: each file that can be read offers its node to the
// model, so several may be opened one after another.
void BusWindow::OpenIpDetailsFile(const QString& path) {
    OffGuiThread<OpenedNode>(
        this, Reporter(), [path] { return ReadIpDetailsFile(path); },
        [this](OpenedNode& opened) {
            if (!opened.row) {
                Report(opened.fault);
                emit IpDetailsEnded(false);
                return;
            }
            // The signal passes on what AddRow returns, so a file that was read well can still end
            // with false.
            emit IpDetailsEnded(model_.AddRow(std::move(*opened.row)));
        });
}

// The text is already in memory, so it is read directly on the calling thread. The result is false
// both when reading fails and when AddRow returns false.
bool BusWindow::AddIpDetails(const QByteArray& json, const QString& shown_as) {
    BusNodesModel::Row row;
    const QString fault = ReadingFault(
        [&] {
            // Pasted output has no file that a bus file could name for limits of its own.
            row = {files::WithTableController(
                       files::ReadIpDetailsNode(std::string_view(json.constData(), json.size()),
                                                shown_as.toStdString())
                           .node,
                       shown_as.toStdString()),
                   "tq_ns"};
        },
        kNoNodeAdded);
    // An empty fault means that the row was filled; after a fault it is still a default one and
    // must not be added.
    if (!fault.isEmpty()) {
        Report(fault);
        return false;
    }
    return model_.AddRow(std::move(row));
}

void BusWindow::Open() {
    // Asked before the file dialog, so the user settles the present bus before choosing the next.
    if (!SettleUnsaved()) {
        return;
    }
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Open a bus file"), lastFolder_, QString::fromLatin1(kBusFileFilter));
    // A cancelled dialog gives an empty path, and the current bus stays.
    if (!path.isEmpty()) {
        lastFolder_ = QFileInfo(path).absolutePath();
        OpenFile(path);
    }
}

void BusWindow::Save() {
    QFileDialog dialog(this, QStringLiteral("Save the bus file"), lastFolder_,
                       QString::fromLatin1(kBusFileFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Added when the user types no suffix, so "bus" is saved as "bus.toml".
    dialog.setDefaultSuffix(QStringLiteral("toml"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        const QString path = dialog.selectedFiles().constFirst();
        // Remembered before the write, so the next dialog starts in this folder even if saving
        // fails.
        lastFolder_ = QFileInfo(path).absolutePath();
        SaveFile(path);
    }
}

void BusWindow::PasteIpDetails() {
    // No value means that there is nothing to add, and the bus is left as it is.
    if (const std::optional<QByteArray> json = AskForPastedIpDetails(*this)) {
        AddIpDetails(*json, QString::fromLatin1(kPastedTextName));
    }
}

void BusWindow::OpenIpDetails() {
    if (const QString path = AskForIpDetailsFile(*this, lastFolder_); !path.isEmpty()) {
        OpenIpDetailsFile(path);
    }
}

} // namespace vq::ui
