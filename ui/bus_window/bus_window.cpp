#include "ui/bus_window/bus_window.h"

#include "engine/controllers/controller_table.h"
#include "engine/words/bus_texts.h"
#include "files/bus_file.h"
#include "runtime/forms/accessible_widgets.h"
#include "runtime/forms/controls.h"
#include "runtime/forms/placement.h"
#include "runtime/forms/whole_file.h"
#include "ui/bus_window/ip_details_dialogs.h"
#include "ui/bus_window/off_gui_thread.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>

namespace vq::ui {
namespace {

// The controller column's editor: a choice among the rows of the controller table.
class ControllerDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        auto* choice = new QComboBox(parent);
        choice->setAccessibleName(QStringLiteral("Controller"));
        for (const engine::ControllerLimits* row : engine::ControllerRows()) {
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
        choice->setCurrentIndex(choice->findText(current));
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }
};

// A bus file read and checked, or why not.
struct OpenedBus {
    std::optional<BusNodesModel::CheckedBus> bus;
    QString fault;
};

// A node read from an ip -details -json file, or why not.
struct OpenedNode {
    std::optional<BusNodesModel::Row> row;
    QString fault;
};

const QString kNotOpened = QStringLiteral("The bus file was not opened.");
const QString kNotSaved = QStringLiteral("The bus file was not saved.\n%1");
const QString kNoNodeAdded = QStringLiteral("No node was added.");

OpenedBus ReadAndCheckBusFile(const QString& path) {
    OpenedBus opened;
    opened.fault = ReadingFault(
        [&] {
            const files::BusFile file = files::ReadBusFile(
                std::filesystem::path(path.toStdString()), files::FileKinds::RegularOnly);
            const std::filesystem::path folder(QFileInfo(path).absolutePath().toStdString());
            std::vector<BusNodesModel::Row> rows;
            for (std::size_t i = 0; i < file.bus.nodes.size(); ++i) {
                const engine::BusNode& node = file.bus.nodes[i];
                if (file.timing_forms[i] != "ip_details_json") {
                    rows.push_back({node, file.timing_forms[i]});
                    continue;
                }
                const auto limits = std::ranges::find_if(file.file_limits, [&](const auto& held) {
                    return held.get() == node.controller;
                });
                rows.push_back(IpDetailsRow(node, *limits, folder, file.ip_details_paths[i]));
            }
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
            files::IpDetailsNode read = files::ReadIpDetailsFile(
                std::filesystem::path(path.toStdString()), files::FileKinds::RegularOnly);
            opened.row =
                IpDetailsRow(std::move(read.node), std::move(read.file_limits),
                             info.absolutePath().toStdString(), info.fileName().toStdString());
        },
        kNoNodeAdded);
    return opened;
}

constexpr std::int64_t kMmPerM = 1000;
constexpr const char* kBusFileFilter = "Bus files (*.toml);;All files (*)";

} // namespace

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

BusWindow* BusWindow::ShowFor(const engine::ProposalDetails& details, std::int64_t length_mm,
                              std::int64_t delay_ps) {
    auto* window = new BusWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    engine::BusNode node;
    node.name = "VQ824T";
    node.controller = &engine::kVq824tLimits;
    node.clock_hz = engine::ClockHzOf(details.timing.clock_mhz);
    node.timing = engine::ToQuantaTiming(details.timing);
    node.delay_ps = delay_ps;
    node.ppm_given = false; // the details window has no oscillator to give
    window->model_.SetBus(std::llround(details.wanted_rate_bd), length_mm,
                          {{std::move(node), "btr"}});
    window->show();
    return window;
}

void BusWindow::setVisible(bool visible) {
    if (visible && !fittedIntoScreen_) {
        fittedIntoScreen_ = true;
        forms::FitIntoScreen(*this, false);
    }
    QWidget::setVisible(visible);
}

void BusWindow::CreateControls() {
    NominalRate = new QSpinBox(this);
    NominalRate->setObjectName(QStringLiteral("NominalRate"));
    NominalRate->setRange(1, static_cast<int>(engine::kBusNominalRateBdMax));
    NominalRate->setSuffix(QStringLiteral(" Bd"));
    NominalRate->setAccessibleName(QStringLiteral("Nominal rate in Bd"));
    NominalRate->setKeyboardTracking(false);

    BusLength = new QDoubleSpinBox(this);
    BusLength->setObjectName(QStringLiteral("BusLength"));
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

    Nodes = new QTableView(this);
    Nodes->setObjectName(QStringLiteral("Nodes"));
    Nodes->setAccessibleName(QStringLiteral("Nodes of the bus"));
    Nodes->setModel(&model_);
    Nodes->setItemDelegateForColumn(BusNodesModel::Controller, new ControllerDelegate(Nodes));
    Nodes->setSelectionBehavior(QAbstractItemView::SelectRows);
    Nodes->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    Nodes->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Nodes->horizontalHeader()->setSectionResizeMode(BusNodesModel::Timing, QHeaderView::Stretch);

    Message = new QLabel(this);
    Message->setObjectName(QStringLiteral("Message"));
    // Announced by what it is; what it says is its description (forms::ShowSentence).
    Message->setAccessibleName(QStringLiteral("Edit and file status"));
    Message->setWordWrap(true);
    Message->setTextFormat(Qt::PlainText);
    Message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // No message widens the window: one that holds a word longer than the window is wide (a
    // long node name) is cut at the window's edge; all of it can still be selected and copied.
    Message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    Verdicts = new QListWidget(this);
    Verdicts->setObjectName(QStringLiteral("Verdicts"));
    Verdicts->setAccessibleName(QStringLiteral("Verdicts, the smallest slack first"));
    Verdicts->setWordWrap(true);

    BestSettings = new QListWidget(this);
    BestSettings->setObjectName(QStringLiteral("BestSettings"));
    BestSettings->setAccessibleName(QStringLiteral("Best setting of each VQ824T node"));
    BestSettings->setWordWrap(true);
    UseBest = forms::AddButton(*this, "UseBest", QStringLiteral("&Use best setting"),
                               QStringLiteral("Use the selected node's best setting"));
    UseBestNote = new QLabel(this);
    UseBestNote->setObjectName(QStringLiteral("UseBestNote"));
    UseBestNote->setTextFormat(Qt::PlainText);
    UseBestNote->setBuddy(UseBest);

    Picture = new BusPicture(this);
    Picture->setObjectName(QStringLiteral("Picture"));
}

void BusWindow::ConnectControls() {
    connect(&model_, &BusNodesModel::ReportChanged, this, Guarded(&BusWindow::ShowReport));
    connect(&model_, &BusNodesModel::EditRefused, this,
            [this](const QString& message) { forms::ShowSentence(*Message, message); });
    connect(&model_, &BusNodesModel::dataChanged, this,
            [this] { forms::ShowSentence(*Message, {}); });
    connect(NominalRate, &QSpinBox::valueChanged, this,
            Guarded([this] { model_.SetNominalRate(NominalRate->value()); }));
    connect(BusLength, &QDoubleSpinBox::valueChanged, this,
            Guarded([this] { model_.SetLength(std::llround(BusLength->value() * kMmPerM)); }));
    connect(AddNode, &QPushButton::clicked, this, Guarded([this] {
                model_.AddRowLike(Nodes->currentIndex().isValid() ? Nodes->currentIndex().row()
                                                                  : -1);
                Nodes->setCurrentIndex(model_.index(model_.rowCount() - 1, BusNodesModel::Name));
            }));
    connect(RemoveNode, &QPushButton::clicked, this, Guarded(&BusWindow::RemoveSelected));
    connect(OpenBus, &QPushButton::clicked, this, Guarded(&BusWindow::Open));
    connect(SaveBus, &QPushButton::clicked, this, Guarded(&BusWindow::Save));
    connect(PasteIp, &QPushButton::clicked, this, Guarded(&BusWindow::PasteIpDetails));
    connect(OpenIp, &QPushButton::clicked, this, Guarded(&BusWindow::OpenIpDetails));
    connect(UseBest, &QPushButton::clicked, this, Guarded(&BusWindow::UseBestSetting));
    connect(BestSettings, &QListWidget::itemActivated, this, Guarded(&BusWindow::UseBestSetting));
    connect(BestSettings, &QListWidget::currentRowChanged, this, Guarded(&BusWindow::ShowUseBest));
}

void BusWindow::LayOutControls() {
    auto* busRow = new QHBoxLayout;
    auto* rateLabel = new QLabel(QStringLiteral("&Nominal rate:"), this);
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
    nodeButtons->addStretch();
    nodeButtons->addWidget(PasteIp);
    nodeButtons->addWidget(OpenIp);

    auto* verdictBox = new QGroupBox(QStringLiteral("Verdicts"), this);
    auto* verdictLayout = new QVBoxLayout(verdictBox);
    verdictLayout->addWidget(Verdicts);
    auto* bestBox = new QGroupBox(QStringLiteral("Best VQ824T settings"), this);
    auto* bestLayout = new QVBoxLayout(bestBox);
    bestLayout->addWidget(BestSettings);
    auto* useBestRow = new QHBoxLayout;
    useBestRow->addStretch();
    useBestRow->addWidget(UseBestNote);
    useBestRow->addWidget(UseBest);
    bestLayout->addLayout(useBestRow);
    auto* results = new QHBoxLayout;
    results->addWidget(verdictBox, 3);
    results->addWidget(bestBox, 2);

    PictureArea = new QScrollArea(this);
    PictureArea->setObjectName(QStringLiteral("PictureArea"));
    PictureArea->setAccessibleName(QStringLiteral("Scrolled picture of the bus"));
    PictureArea->setWidgetResizable(true);
    PictureArea->setWidget(Picture);
    PictureArea->setFrameShape(QFrame::NoFrame);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(busRow);
    layout->addWidget(Nodes, 2);
    layout->addLayout(nodeButtons);
    layout->addWidget(Message);
    layout->addLayout(results, 3);
    layout->addWidget(PictureArea);

    setTabOrder(NominalRate, BusLength);
    setTabOrder(BusLength, OpenBus);
    setTabOrder(OpenBus, SaveBus);
    setTabOrder(SaveBus, Nodes);
    setTabOrder(Nodes, AddNode);
    setTabOrder(AddNode, RemoveNode);
    setTabOrder(RemoveNode, PasteIp);
    setTabOrder(PasteIp, OpenIp);
    setTabOrder(OpenIp, Verdicts);
    setTabOrder(Verdicts, BestSettings);
    setTabOrder(BestSettings, UseBest);
    resize(fontMetrics().height() * 64, fontMetrics().height() * 54);
}

void BusWindow::ShowFileName(const QString& path) {
    setWindowTitle(path.isEmpty()
                       ? QStringLiteral("Bus check")
                       : QStringLiteral("Bus check - %1").arg(QFileInfo(path).fileName()));
}

void BusWindow::Report(const QString& message) {
    reportError_(message);
}

// The whole report in the controls; the bus inputs follow the model without signalling back.
void BusWindow::ShowReport() {
    {
        const QSignalBlocker rateBlocker(NominalRate);
        const QSignalBlocker lengthBlocker(BusLength);
        NominalRate->setValue(static_cast<int>(model_.NominalRate()));
        BusLength->setValue(static_cast<double>(model_.Length()) / kMmPerM);
    }
    const engine::Bus bus = model_.Bus();
    const engine::BusReport& report = model_.Report();
    Verdicts->clear();
    for (const std::string& text : VerdictTexts(bus, report)) {
        Verdicts->addItem(QString::fromStdString(text));
    }
    const int selected = BestSettings->currentRow();
    BestSettings->clear();
    bestRows_.clear();
    for (std::size_t i = 0; i < bus.nodes.size(); ++i) {
        if (const std::optional<engine::BestSetting>& best = report.nodes[i].best) {
            BestSettings->addItem(QString::fromStdString(
                bus.nodes[i].name + ": " +
                engine::BestSettingText(*best, engine::TextSurface::Window)));
            bestRows_.push_back(static_cast<int>(i));
        }
    }
    if (BestSettings->count() == 0) {
        BestSettings->addItem(QStringLiteral("No VQ824T node with another node to pair with, at a "
                                             "CPU clock and nominal rate the list takes."));
        BestSettings->item(0)->setFlags(Qt::ItemIsEnabled);
    } else {
        BestSettings->setCurrentRow(std::clamp(selected, 0, BestSettings->count() - 1));
    }
    ShowUseBest();
    Picture->SetBus(bus, report);
    // The picture whole up to about a dozen nodes; a larger bus scrolls.
    PictureArea->setMinimumHeight(
        std::min(Picture->minimumSizeHint().height(), fontMetrics().height() * 24));
}

void BusWindow::ShowUseBest() {
    const int entry = BestSettings->currentRow();
    const engine::BestSetting* best = nullptr;
    if (entry >= 0 && entry < static_cast<int>(bestRows_.size())) {
        const auto& found =
            model_.Report()
                .nodes[static_cast<std::size_t>(bestRows_[static_cast<std::size_t>(entry)])]
                .best;
        best = found ? &*found : nullptr;
    }
    const bool already = best != nullptr && best->current;
    UseBest->setEnabled(best != nullptr && !already);
    const QString note =
        already ? QString::fromLatin1(engine::kAlreadyBestWords.data(),
                                      static_cast<qsizetype>(engine::kAlreadyBestWords.size()))
                : QString();
    UseBestNote->setText(note);
    UseBest->setToolTip(note);
    UseBest->setAccessibleDescription(note);
}

void BusWindow::UseBestSetting() {
    const int entry = BestSettings->currentRow();
    if (entry < 0 || entry >= static_cast<int>(bestRows_.size())) {
        return;
    }
    const int row = bestRows_[static_cast<std::size_t>(entry)];
    if (const auto& best = model_.Report().nodes[static_cast<std::size_t>(row)].best;
        best && !best->current) {
        model_.SetTiming(row, best->timing);
    }
}

void BusWindow::RemoveSelected() {
    std::vector<int> rows;
    for (const QModelIndex& index : Nodes->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    if (rows.empty() && Nodes->currentIndex().isValid()) {
        rows.push_back(Nodes->currentIndex().row());
    }
    model_.RemoveRows(std::move(rows));
}

void BusWindow::OpenFile(const QString& path) {
    const int open = ++opens_;
    forms::ShowSentence(*Message, QStringLiteral("Reading %1…").arg(QFileInfo(path).fileName()));
    OffGuiThread<OpenedBus>(
        this, Reporter(), [path] { return ReadAndCheckBusFile(path); },
        [this, path, open](OpenedBus& opened) {
            if (open != opens_) {
                return;
            }
            forms::ShowSentence(*Message, {});
            if (!opened.bus) {
                Report(opened.fault);
                emit OpenEnded(false);
                return;
            }
            model_.SetBus(std::move(*opened.bus));
            ShowFileName(path);
            emit OpenEnded(true);
        });
}

bool BusWindow::SaveFile(const QString& path) {
    std::string text;
    try {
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
    ShowFileName(path);
    return true;
}

void BusWindow::OpenIpDetailsFile(const QString& path) {
    OffGuiThread<OpenedNode>(
        this, Reporter(), [path] { return ReadIpDetailsFile(path); },
        [this](OpenedNode& opened) {
            if (!opened.row) {
                Report(opened.fault);
                emit IpDetailsEnded(false);
                return;
            }
            emit IpDetailsEnded(model_.AddRow(std::move(*opened.row)));
        });
}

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
    if (!fault.isEmpty()) {
        Report(fault);
        return false;
    }
    return model_.AddRow(std::move(row));
}

void BusWindow::Open() {
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Open a bus file"), lastFolder_, QString::fromLatin1(kBusFileFilter));
    if (!path.isEmpty()) {
        lastFolder_ = QFileInfo(path).absolutePath();
        OpenFile(path);
    }
}

void BusWindow::Save() {
    QFileDialog dialog(this, QStringLiteral("Save the bus file"), lastFolder_,
                       QString::fromLatin1(kBusFileFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("toml"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        const QString path = dialog.selectedFiles().constFirst();
        lastFolder_ = QFileInfo(path).absolutePath();
        SaveFile(path);
    }
}

void BusWindow::PasteIpDetails() {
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
