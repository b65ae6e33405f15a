/*
 * Shows one proposal as a picture, sentences and a register value, and matches a PC adapter to it.
 * ShowProposal stores the proposal in shown_; Refresh works out details_ from it and the bus and
 * SJW boxes, then calls RefreshHost, which derives hostMatch_ and the command from the adapter
 * boxes and ends in RefreshToolForms. Each stage reads what the one before stored, so the order
 * matters. The copy handlers put out what the last refresh left, so a refresh must also clear what
 * no longer holds. Adapter output, pasted or read on another thread, sets the adapter boxes and
 * joins at RefreshHost.
 */
#include "ui/details_window/bit_timing_details.h"

#include "engine/analysis/bus.h"
#include "engine/analysis/host_match.h"
#include "engine/codecs/pcan_basic_word.h"
#include "engine/codecs/python_can_timing.h"
#include "engine/codecs/vq824t_btr.h"
#include "engine/controllers/controller_table.h"
#include "engine/words/details_texts.h"
#include "runtime/conversions.h"
#include "runtime/forms/accessible_widgets.h"
#include "runtime/forms/controls.h"
#include "ui/bus_window/bus_window.h"
#include "ui/bus_window/ip_details_dialogs.h"
#include "ui/bus_window/off_gui_thread.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QCompleter>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>
#include <string>
#include <string_view>

namespace vq::ui {
namespace {

// The box starts with the range 0 to `maximum`; for the SJW box that range lasts only until
// Refresh narrows it to what the bus allows.
QSpinBox* AddNumberBox(QWidget& window, const char* name, int maximum, const QString& suffix,
                       const QString& accessibleName) {
    auto* box = new QSpinBox(&window);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(0, maximum);
    box->setSuffix(suffix);
    box->setAccessibleName(accessibleName);
    return box;
}

// A word-wrapped sentence that keeps the height of `lines` lines whatever its length, so that
// the rows below do not move as it changes; screen readers announce it by `accessibleName` and
// read its text as its description (forms::ShowSentence).
QLabel* AddSentence(QWidget& window, const char* name, const QString& accessibleName,
                    int lines = 2) {
    auto* label = new QLabel(&window);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAccessibleName(accessibleName);
    // Measured with the label's font of this moment: a caller that sets another font afterwards
    // has to set the minimum height again, as AddToolForm does.
    label->setMinimumHeight(label->fontMetrics().lineSpacing() * lines);
    return label;
}

// Keeps the size and weight of `base`; the style hint lets Qt pick another fixed-width font where
// no family of that name is installed.
QFont MonospaceFont(const QFont& base) {
    QFont font = base;
    font.setFamily(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    return font;
}

// A form of the adapter's setting that another tool takes, in monospace and `lines` lines high,
// named `name`, and the button "Copy" + `name` that copies it.
QLabel* AddToolForm(QWidget& adapter, const char* name, const char* what, int lines,
                    QPushButton*& copy) {
    QLabel* form = AddSentence(adapter, name, QString::fromLatin1(what), lines);
    form->setFont(MonospaceFont(form->font()));
    form->setMinimumHeight(QFontMetrics(form->font()).lineSpacing() * lines);
    // The button's object name is built from the form's: "HostNetworkd" gives "CopyHostNetworkd".
    // Renaming a form therefore renames its button too.
    const QByteArray copyName = "Copy" + QByteArray(name);
    copy = forms::AddButton(adapter, copyName.constData(), QStringLiteral("Copy"),
                            QStringLiteral("Copy the ") + QString::fromLatin1(what));
    return form;
}

// The window's page of controls in a scroll area that asks for the page's whole size: a window
// as large as its page shows it all; one made smaller, or bounded by a small screen, scrolls
// the page, whose sentences then wrap into more lines rather than being cut off.
class PageScroller : public QScrollArea {
public:
    explicit PageScroller(QWidget& window)
        : QScrollArea(&window) {
        setObjectName(QStringLiteral("Page"));
        setFrameShape(QFrame::NoFrame);
        // The page follows the viewport's width, which is what makes its sentences wrap again when
        // the window is narrowed; without this it would keep its own size.
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // The scroll area itself takes no focus, so Tab goes from control to control without a
        // stop on the page.
        setFocusPolicy(Qt::NoFocus);
    }

    // QScrollArea bounds its own hint to a fixed number of text lines, which would open the window
    // with part of the page hidden. The size functions here use widget() directly, so the page has
    // to be set before a layout asks for them.
    QSize sizeHint() const override { return widget()->sizeHint(); }
    // The width stays at the page's minimum, so the window shrinks mainly in height, down to eight
    // lines, with the vertical scroll bar reaching the rest.
    QSize minimumSizeHint() const override {
        return {widget()->minimumSizeHint().width(), fontMetrics().height() * 8};
    }
    // Wrapped sentences need more height at less width, so the page's answer is passed through to
    // the window's layout.
    bool hasHeightForWidth() const override { return widget()->hasHeightForWidth(); }
    int heightForWidth(int width) const override { return widget()->heightForWidth(width); }
};

// "1 quantum", "2 quanta": the unit that follows the box's number.
void ShowSjwUnit(QSpinBox& box) {
    box.setSuffix(box.value() == 1 ? QStringLiteral(" quantum") : QStringLiteral(" quanta"));
}

// The controller box's item of an ip -details adapter's own limits carries true in this role.
constexpr int kFileControllerRole = Qt::UserRole;

// The first line of the message when adapter output cannot be read; ReadingFault puts the cause on
// the next line. It is read on the file thread as well as on the GUI thread, so it has to stay
// constant.
const QString kNoAdapterRead =
    QStringLiteral("The adapter's ip -details -json output was not used.");

// The CAN clocks that PC adapters commonly report, MHz.
constexpr const char* kHostClocksMhz[] = {"8", "16", "24", "32", "40", "48", "80"};

} // namespace

BitTimingDetails::BitTimingDetails(std::span<const forms::EventBinding<BitTimingDetails>> wiring)
    : Form(*this, wiring,
           {.kind = forms::WindowFrame::Kind::Companion,
            .name = "BitTimingDetails",
            .caption = "Bit timing details",
            .clientArea = QRect(200, 240, 600, 360),
            .minimiseButton = true,
            .underlinedFont = false}) {}

void BitTimingDetails::CreateControls(QWidget& window) {
    // A window built anew starts without a proposal. Until ShowProposal sets one, Refresh and
    // RefreshHost return at once, so a change signal that comes while the boxes are being filled
    // cannot reach labels that do not exist yet.
    shown_.reset();
    details_.reset();
    // Parented to the window until the scroll area below takes it.
    QWidget& page = *new QWidget(&window);
    Picture = new BitPicture(&page);
    Picture->setObjectName(QStringLiteral("Picture"));

    RateText = AddSentence(page, "RateText", QStringLiteral("Real rate"), 1);
    SamplePointText = AddSentence(page, "SamplePointText", QStringLiteral("Sample point"));
    QuantaText = AddSentence(page, "QuantaText", QStringLiteral("Quanta per bit"), 1);
    PropagationText = AddSentence(page, "PropagationText", QStringLiteral("Propagation delay"));
    ToleranceText = AddSentence(page, "ToleranceText", QStringLiteral("Oscillator tolerance"));
    LongestBusText = AddSentence(page, "LongestBusText", QStringLiteral("Longest bus"));
    ReferenceText = AddSentence(page, "ReferenceText", QStringLiteral("Beside a standard node"));

    BusLength = AddNumberBox(page, "BusLength", engine::kBusLengthMaxM, QStringLiteral(" m"),
                             QStringLiteral("Bus length in metres"));
    NodeDelay = AddNumberBox(page, "NodeDelay", engine::kNodeDelayMaxNs, QStringLiteral(" ns"),
                             QStringLiteral("Node delay in nanoseconds"));
    // The upper limit is the controller's own; Refresh replaces the range by 1 up to the largest
    // SJW the present bus allows.
    Sjw = AddNumberBox(page, "Sjw", engine::kVq824tLimits.sjw_max_tq, QStringLiteral(" quanta"),
                       QStringLiteral("Synchronisation jump width in quanta"));

    Register = new QLabel(&page);
    Register->setObjectName(QStringLiteral("Register"));
    Register->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Register->setAccessibleName(QStringLiteral("BTR with this SJW"));
    QFont registerFont = MonospaceFont(Register->font());
    registerFont.setBold(true);
    Register->setFont(registerFont);
    Copy = forms::AddButton(page, "Copy", QStringLiteral("Copy"),
                            QStringLiteral("Copy the register value"));
    CopyAsC = forms::AddButton(page, "CopyAsC", QStringLiteral("Copy as C"),
                               QStringLiteral("Copy the register value as C"));
    CheckBus = forms::AddButton(page, "CheckBus", QStringLiteral("Check a bus…"),
                                QStringLiteral("Check a bus with this setting as its first node"));

    auto* adapter = new QGroupBox(QStringLiteral("Match a PC adapter"), &page);
    adapter->setObjectName(QStringLiteral("HostMatch"));
    HostController = new QComboBox(adapter);
    HostController->setObjectName(QStringLiteral("HostController"));
    HostController->setAccessibleName(QStringLiteral("PC adapter's CAN controller"));
    // The table's rows except the VQ824T itself, which is the other end of the match. It is
    // recognised by its address, not its name.
    for (const engine::ControllerLimits* row : engine::ControllerRows()) {
        if (row != &engine::kVq824tLimits) {
            // The item's text is also its key: RefreshHost looks the controller up by it and
            // ShowAdapter finds the row by it, so it must stay the table's name exactly. The
            // length is passed because a string_view need not end in a null character.
            HostController->addItem(
                QString::fromUtf8(row->name.data(), static_cast<qsizetype>(row->name.size())));
        }
    }
    HostClock = new QComboBox(adapter);
    HostClock->setObjectName(QStringLiteral("HostClock"));
    HostClock->setAccessibleName(QStringLiteral("PC adapter's CAN clock in MHz"));
    HostClock->setEditable(true);
    HostClock->setInsertPolicy(QComboBox::NoInsert);
    // The clocks that begin with what is typed are offered in a list; none is filled in by
    // itself, so that a 4 stays 4 when the focus moves on.
    HostClock->completer()->setCompletionMode(QCompleter::PopupCompletion);
    // The parts a screen reader meets inside the boxes: the clock's text field and the lists.
    HostClock->lineEdit()->setObjectName(QStringLiteral("HostClockText"));
    HostClock->lineEdit()->setAccessibleName(HostClock->accessibleName());
    for (QComboBox* box : {HostController, HostClock}) {
        box->view()->setAccessibleName(box->accessibleName());
    }
    // The first item added to an empty box becomes the current one, so a new window starts with an
    // 8 MHz adapter clock.
    for (const char* clock : kHostClocksMhz) {
        HostClock->addItem(QString::fromLatin1(clock));
    }
    // Six decimals of a MHz reach down to 1 Hz, so 16.000001 can be typed. The pattern also lets
    // through an empty text, a lone point and clocks that are too high, since these occur while
    // typing; RefreshHost decides whether the text is a usable clock.
    HostClock->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,4}([.][0-9]{0,6})?")), HostClock));
    IpLink = AddSentence(*adapter, "IpLink", QStringLiteral("ip link command"));
    IpLink->setFont(MonospaceFont(IpLink->font()));
    // Shown with no-break hyphens, so that "phase-seg1" never breaks at its hyphen; selecting
    // it would copy those, so the command is copied by its button only.
    IpLink->setTextInteractionFlags(Qt::NoTextInteraction);
    // Set again because the monospace font came after AddSentence had measured its two lines.
    IpLink->setMinimumHeight(QFontMetrics(IpLink->font()).lineSpacing() * 2);
    CopyIpLink = forms::AddButton(*adapter, "CopyIpLink", QStringLiteral("Copy"),
                                  QStringLiteral("Copy the ip link command"));
    HostRegisters =
        AddSentence(*adapter, "HostRegisters", QStringLiteral("Adapter's registers"), 1);
    HostRegisters->setFont(MonospaceFont(HostRegisters->font()));
    CopyHostRegisters = forms::AddButton(*adapter, "CopyHostRegisters", QStringLiteral("Copy"),
                                         QStringLiteral("Copy the adapter's register values"));
    // The same setting in the forms other tools take, each copied whole by its button.
    HostNetworkd = AddToolForm(*adapter, "HostNetworkd", "systemd-networkd [CAN] section", 6,
                               CopyHostNetworkd);
    HostPythonCan =
        AddToolForm(*adapter, "HostPythonCan", "python-can BitTiming", 2, CopyHostPythonCan);
    HostPcanBasic =
        AddToolForm(*adapter, "HostPcanBasic", "PCAN-Basic BTR0BTR1 word", 1, CopyHostPcanBasic);
    HostBudget =
        AddSentence(*adapter, "HostBudget", QStringLiteral("Oscillator budget of the pair"));
    OpenHostJson =
        forms::AddButton(*adapter, "OpenHostJson", QStringLiteral("Open ip -details -&json…"),
                         QStringLiteral("Take the adapter from an ip -details -json file"));
    PasteHostJson = forms::AddButton(*adapter, "PasteHostJson", QStringLiteral("&Paste…"),
                                     QStringLiteral("Take the adapter from pasted ip -details "
                                                    "-json output"));

    // The letters marked with & in this window (B, N, S, O, L, J and P) are all different, so that
    // each Alt key leads to one control; a new caption needs a letter that is still free. addRow
    // makes each box the buddy of its label.
    auto* inputs = new QFormLayout;
    inputs->addRow(QStringLiteral("&Bus length:"), BusLength);
    inputs->addRow(QStringLiteral("&Node delay (transceiver and controller):"), NodeDelay);
    inputs->addRow(QStringLiteral("&SJW:"), Sjw);

    auto* registerRow = new QHBoxLayout;
    // Taken from the accessible name, so that the caption on the screen and the name a screen
    // reader speaks cannot drift apart.
    auto* registerCaption = new QLabel(Register->accessibleName() + QLatin1Char(':'), &page);
    registerRow->addWidget(registerCaption);
    registerRow->addWidget(Register);
    registerRow->addStretch();
    registerRow->addWidget(Copy);
    registerRow->addWidget(CopyAsC);

    auto* choice = new QHBoxLayout;
    auto* controllerCaption = new QLabel(QStringLiteral("C&ontroller:"), adapter);
    controllerCaption->setBuddy(HostController);
    auto* clockCaption = new QLabel(QStringLiteral("CAN c&lock (MHz):"), adapter);
    clockCaption->setBuddy(HostClock);
    choice->addWidget(controllerCaption);
    choice->addWidget(HostController);
    choice->addSpacing(page.fontMetrics().averageCharWidth() * 2);
    choice->addWidget(clockCaption);
    choice->addWidget(HostClock);
    choice->addStretch();
    // The adapter's own output gives both boxes at once.
    auto* fromAdapter = new QHBoxLayout;
    fromAdapter->addWidget(OpenHostJson);
    fromAdapter->addWidget(PasteHostJson);
    fromAdapter->addStretch();
    auto* results = new QGridLayout;
    // One form per row with its button beside it, held at the top so that it stays level with the
    // first line of a tall text. The budget below has no button and spans both columns.
    results->addWidget(IpLink, 0, 0);
    results->addWidget(CopyIpLink, 0, 1, Qt::AlignTop);
    results->addWidget(HostRegisters, 1, 0);
    results->addWidget(CopyHostRegisters, 1, 1, Qt::AlignTop);
    results->addWidget(HostNetworkd, 2, 0);
    results->addWidget(CopyHostNetworkd, 2, 1, Qt::AlignTop);
    results->addWidget(HostPythonCan, 3, 0);
    results->addWidget(CopyHostPythonCan, 3, 1, Qt::AlignTop);
    results->addWidget(HostPcanBasic, 4, 0);
    results->addWidget(CopyHostPcanBasic, 4, 1, Qt::AlignTop);
    results->addWidget(HostBudget, 5, 0, 1, 2);
    results->setColumnStretch(0, 1);
    auto* adapterLayout = new QVBoxLayout(adapter);
    adapterLayout->addLayout(choice);
    adapterLayout->addLayout(fromAdapter);
    adapterLayout->addLayout(results);

    auto* figures = new QVBoxLayout;
    figures->setSpacing(page.fontMetrics().lineSpacing() / 4);
    for (QLabel* sentence : {RateText, SamplePointText, QuantaText, PropagationText, ToleranceText,
                             LongestBusText, ReferenceText}) {
        figures->addWidget(sentence);
    }

    auto* layout = new QVBoxLayout(&page);
    layout->addWidget(Picture);
    layout->addLayout(figures);
    layout->addLayout(inputs);
    layout->addLayout(registerRow);
    layout->addWidget(adapter);
    // Takes up spare height, which keeps the bus check button at the bottom edge of a tall window.
    layout->addStretch();
    layout->addWidget(CheckBus, 0, Qt::AlignRight);

    // Follows the page from top to bottom. Creation order would differ: CheckBus is made before
    // the adapter's controls, and the two JSON buttons after the copy buttons they stand above.
    // Each call continues from the control where the last one ended, so a new control goes in by
    // splitting one pair into two.
    QWidget::setTabOrder(BusLength, NodeDelay);
    QWidget::setTabOrder(NodeDelay, Sjw);
    QWidget::setTabOrder(Sjw, Copy);
    QWidget::setTabOrder(Copy, CopyAsC);
    QWidget::setTabOrder(CopyAsC, HostController);
    QWidget::setTabOrder(HostController, HostClock);
    QWidget::setTabOrder(HostClock, OpenHostJson);
    QWidget::setTabOrder(OpenHostJson, PasteHostJson);
    QWidget::setTabOrder(PasteHostJson, CopyIpLink);
    QWidget::setTabOrder(CopyIpLink, CopyHostRegisters);
    QWidget::setTabOrder(CopyHostRegisters, CopyHostNetworkd);
    QWidget::setTabOrder(CopyHostNetworkd, CopyHostPythonCan);
    QWidget::setTabOrder(CopyHostPythonCan, CopyHostPcanBasic);
    QWidget::setTabOrder(CopyHostPcanBasic, CheckBus);

    auto* scroller = new PageScroller(window);
    // setWidget takes the page over from the window and has to come before the layout, which asks
    // the scroller for sizes that it reads from the page.
    scroller->setWidget(&page);
    auto* windowLayout = new QVBoxLayout(&window);
    // The page's own layout already has margins; a second set here would push the scroll bar away
    // from the window's edge.
    windowLayout->setContentsMargins(0, 0, 0, 0);
    windowLayout->addWidget(scroller);

    // Escape closes this companion window, as it does most windows that only show something.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    QObject::connect(close, &QShortcut::activated, &window, &QWidget::close);
}

void BitTimingDetails::ShowProposal(const engine::Proposal& proposal,
                                    const engine::SearchInputs& inputs, const QWidget& mainWindow) {
    // Shown before the proposal is stored: CreateControls clears shown_, so a proposal stored
    // first would be lost if showing the window builds its controls. Where the window is still not
    // loaded afterwards, there are no controls to fill.
    ShowBeside(mainWindow);
    if (!IsLoaded()) {
        return;
    }
    shown_ = Shown{proposal, inputs};
    // Each new proposal starts from the widest SJW; Refresh lowers it to what the bus allows. The
    // bus length and node delay keep what the user entered for the last proposal.
    chosenSjw_ = engine::kVq824tLimits.sjw_max_tq;
    Refresh();
}

void BitTimingDetails::BusLength_Change() {
    Refresh();
}

void BitTimingDetails::NodeDelay_Change() {
    Refresh();
}

void BitTimingDetails::Sjw_Change() {
    // Only a change that comes through this handler alters the choice. Refresh blocks the box's
    // signals while it sets a lowered value, so that value never replaces what the user asked for.
    chosenSjw_ = Sjw->value();
    Refresh();
}

// Requires that Refresh has filled details_; it leaves the button on only for a usable setting.
// The timing there already has the chosen SJW, so the copied value is the one shown in Register.
void BitTimingDetails::Copy_Click() {
    QGuiApplication::clipboard()->setText(QString::fromStdString(
        engine::RegisterHexText(engine::codecs::EncodeVq824tBtr(details_->timing))));
}

void BitTimingDetails::CopyAsC_Click() {
    QGuiApplication::clipboard()->setText(
        QString::fromStdString(engine::CDefinitionText(*details_)));
}

void BitTimingDetails::HostController_Change() {
    RefreshHost();
}

void BitTimingDetails::HostClock_Change() {
    RefreshHost();
}

void BitTimingDetails::CopyIpLink_Click() {
    // The kept command, not the label's text: the label shows no-break hyphens, which a shell
    // would not take as the start of an option.
    QGuiApplication::clipboard()->setText(ipLinkCommand_);
}

void BitTimingDetails::CopyHostRegisters_Click() {
    // Copied straight from the label, so what the label shows has to remain exactly the register
    // values. RefreshHost turns the button off while the label reads "none" or "no register form".
    QGuiApplication::clipboard()->setText(HostRegisters->text());
}

void BitTimingDetails::CopyHostNetworkd_Click() {
    QGuiApplication::clipboard()->setText(networkdSection_);
}

void BitTimingDetails::CopyHostPythonCan_Click() {
    QGuiApplication::clipboard()->setText(pythonCanTiming_);
}

void BitTimingDetails::CopyHostPcanBasic_Click() {
    // The bare word; the label puts "PCAN-Basic BTR0BTR1" in front of it, which is not wanted on
    // the clipboard.
    QGuiApplication::clipboard()->setText(pcanBasicWord_);
}

// Into the bus window that this opened, or a new one (it outlives this window's next Calculate),
// with the adapter matched here; the bus inputs in whole mm and ps.
void BitTimingDetails::CheckBus_Click() {
    // Metres to mm and ns to ps, so 40 m go over as 40000 and 250 ns as 250000; the values are
    // widened first so that the product is formed in 64 bits. hostMatch_ is empty where the match
    // gave no ip link command, and the bus then gets no adapter from here.
    BusWindow::CheckSetting(*details_, std::int64_t{BusLength->value()} * 1000,
                            std::int64_t{NodeDelay->value()} * 1000, hostMatch_);
}

void BitTimingDetails::OpenHostJson_Click() {
    if (const QString path = AskForIpDetailsFile(*Window(), lastHostJsonFolder_); !path.isEmpty()) {
        OpenHostJsonFile(path);
    }
}

void BitTimingDetails::PasteHostJson_Click() {
    if (const std::optional<QByteArray> json = AskForPastedIpDetails(*Window())) {
        UseHostJson(*json, QString::fromLatin1(kPastedTextName));
    }
}

// Returns before the file is read. The outcome comes later on the GUI thread: the adapter in its
// boxes or a reported fault, then the hostJsonRead_ callback where one is set.
void BitTimingDetails::OpenHostJsonFile(const QString& path) {
    // What the file thread hands back: an adapter with an empty fault, or no adapter and the
    // fault's words. OffGuiThread creates it empty before the work starts, so it has to be default
    // constructible.
    struct ReadAdapter {
        std::optional<files::IpDetailsAdapter> adapter;
        QString fault;
    };
    // The window is the context of the result: if it is destroyed before the read ends, the result
    // is dropped rather than shown in controls that are gone.
    OffGuiThread<ReadAdapter>(
        Window(), [this](const QString& message) { ReportFault(message); },
        [path] {
            // Runs on the file thread, so it uses only its own copy of the path and a constant,
            // and touches no widget or member of the form.
            ReadAdapter read;
            read.fault = ReadingFault(
                [&] {
                    read.adapter = files::ReadIpDetailsAdapterFile(
                        std::filesystem::path(path.toStdString()), files::FileKinds::RegularOnly);
                },
                kNoAdapterRead);
            return read;
        },
        [this](ReadAdapter& read) {
            if (read.adapter) {
                ShowAdapter(std::move(*read.adapter));
            } else {
                ReportFault(read.fault);
            }
            // Called after the boxes or the fault have been shown, so a listener finds the window
            // up to date. Moving the adapter out above leaves the optional engaged, so has_value
            // still tells success from failure here.
            if (hostJsonRead_) {
                hostJsonRead_(read.adapter.has_value());
            }
        });
}

// Reads on the calling thread and is finished when it returns, as a text in memory has no disk to
// wait for. The boxes stay as they were when it returns false.
bool BitTimingDetails::UseHostJson(const QByteArray& json, const QString& shown_as) {
    std::optional<files::IpDetailsAdapter> adapter;
    const QString fault = ReadingFault(
        [&] {
            adapter = files::ReadIpDetailsAdapter(std::string_view(json.constData(), json.size()),
                                                  shown_as.toStdString());
        },
        kNoAdapterRead);
    if (!adapter) {
        ReportFault(fault);
        return false;
    }
    ShowAdapter(std::move(*adapter));
    return true;
}

// The adapter's controller and clock in their boxes: a table row by its name, a controller of
// the adapter's own limits as an item of its own, in place of the last such item.
void BitTimingDetails::ShowAdapter(files::IpDetailsAdapter adapter) {
    {
        // With signals on, setting the controller would run RefreshHost with the new controller
        // and the old clock. Both boxes are set silently, and the one RefreshHost after this
        // block, when the blockers have ended, sees the new pair.
        const QSignalBlocker controllerBlocker(HostController);
        const QSignalBlocker clockBlocker(HostClock);
        // findData gives -1 where no such item is left from an earlier output. Removing the old
        // one first keeps at most one item that refers to fileController_, which holds the limits
        // of one adapter only.
        if (const int last = HostController->findData(true, kFileControllerRole); last >= 0) {
            HostController->removeItem(last);
        }
        // The move hands over ownership but leaves the limits object where it is, so
        // adapter.controller can still be read below even where it points to that object.
        fileController_ = std::move(adapter.file_limits);
        const std::string_view name = adapter.controller->name;
        const QString shown = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        if (fileController_) {
            // The second argument is stored under Qt::UserRole, which is why kFileControllerRole
            // has to be that role. The item is then selected by its position, since a table row
            // might bear the same name.
            HostController->addItem(shown, true);
            HostController->setCurrentIndex(HostController->count() - 1);
        } else {
            HostController->setCurrentIndex(HostController->findText(shown));
        }
        // The clock goes in as if typed and need not be in the list; RefreshHost reads it back
        // from the text.
        HostClock->setCurrentText(
            QString::fromStdString(ShortDecimalText(engine::ClockMhzOf(adapter.clock_hz))));
    }
    RefreshHost();
}

// Works the details out again for the bus inputs and shows them. The SJW box shows the chosen
// SJW, lowered to the largest this bus allows, and is off when no phase 1 is left.
void BitTimingDetails::Refresh() {
    // The boxes can change before a proposal has been shown; there is nothing to work out then.
    if (!shown_) {
        return;
    }
    engine::ProposalDetails details =
        engine::DetailsOf(shown_->proposal, shown_->inputs,
                          engine::RoundTripDelayNs(BusLength->value(), NodeDelay->value()));
    const bool usable = details.usable();
    {
        // The range comes first, so that setValue clamps the choice to it. With 3 chosen and a bus
        // that allows 2, the box shows 2 while chosenSjw_ stays 3; once a shorter bus allows 3
        // again, the box returns to 3. Without the blocker the lowered 2 would come back through
        // Sjw_Change as the new choice.
        const QSignalBlocker blocker(Sjw);
        Sjw->setRange(1, usable ? details.timing.sjw_tq : 1);
        Sjw->setValue(chosenSjw_);
        Sjw->setEnabled(usable);
    }
    ShowSjwUnit(*Sjw);
    // Uses the box's clamped value rather than chosenSjw_, which may be more than this bus allows.
    // An unusable setting has no SJW to apply, so its details are shown as they came.
    details_ = usable ? engine::AtSjw(details, Sjw->value()) : details;
    Picture->SetBit(*details_);
    const engine::DetailsSentences sentences = engine::DetailsSentencesOf(*details_);
    forms::ShowSentence(*RateText, QString::fromStdString(sentences.rate));
    forms::ShowSentence(*SamplePointText, QString::fromStdString(sentences.sample_point));
    forms::ShowSentence(*QuantaText, QString::fromStdString(sentences.quanta));
    forms::ShowSentence(*PropagationText, QString::fromStdString(sentences.propagation));
    forms::ShowSentence(*ToleranceText, QString::fromStdString(sentences.tolerance));
    forms::ShowSentence(*LongestBusText, QString::fromStdString(engine::LongestBusSentence(
                                             *details_, NodeDelay->value())));
    forms::ShowSentence(*ReferenceText, QString::fromStdString(sentences.reference));
    // Without a usable SJW there is no register value to offer, so the label says so and both copy
    // buttons go off.
    forms::ShowSentence(*Register, usable ? QString::fromStdString(engine::RegisterHexText(
                                                engine::codecs::EncodeVq824tBtr(details_->timing)))
                                          : QStringLiteral("none"));
    Copy->setEnabled(usable);
    CopyAsC->setEnabled(usable);
    // Last, because the match is made from details_ as just set and would otherwise lag one change
    // behind.
    RefreshHost();
}

// The adapter's match to this line at the chosen SJW (SJW 1 where the bus leaves none: the
// pair then has no budget, which the sentence says) and the window's propagation delay.
void BitTimingDetails::RefreshHost() {
    // The adapter boxes can change before the first proposal. Where details_ is set, shown_ is
    // too, as Refresh fills the one only from the other, so shown_ is used below without a test of
    // its own.
    if (!details_) {
        return;
    }
    bool isNumber = false;
    const double clockMhz = HostClock->currentText().toDouble(&isNumber);
    // The limit is tested on the floating-point number, before it is turned into whole Hz, so that
    // a text that is no number or is out of range becomes 0 and takes the branch without a match.
    const bool inRange =
        isNumber && clockMhz > 0.0 && clockMhz * 1e6 <= static_cast<double>(engine::kBusClockHzMax);
    const std::int64_t clockHz = inRange ? engine::ClockHzOf(clockMhz) : 0;
    // Items from the table carry no data in this role, which reads as false, and are looked up by
    // name. The item of an adapter's own limits is not in the table and takes its limits from
    // fileController_.
    const engine::ControllerLimits* host =
        HostController->currentData(kFileControllerRole).toBool()
            ? fileController_.get()
            : engine::FindController(HostController->currentText().toStdString());
    // Everything kept from the last match is cleared as well as the labels: otherwise the bus
    // check would still pass on an adapter, and the buttons still copy texts, that no longer
    // belong to the boxes.
    if (host == nullptr || clockHz < 1 || clockHz > engine::kBusClockHzMax) {
        hostMatch_.reset();
        ipLinkCommand_.clear();
        forms::ShowSentence(*IpLink, QStringLiteral("none"));
        forms::ShowSentence(*HostRegisters, QStringLiteral("none"));
        forms::ShowSentence(*HostBudget,
                            QStringLiteral("Give the adapter's CAN clock in MHz, above 0 up to "
                                           "%1, as ip -details link show reports it.")
                                .arg(engine::kBusClockHzMax / 1000000));
        CopyIpLink->setEnabled(false);
        CopyHostRegisters->setEnabled(false);
        RefreshToolForms(nullptr);
        return;
    }
    // The VQ824T's side of the pair: the CPU clock of the proposal's inputs and the timing at the
    // chosen SJW, so a change of SJW changes the match too.
    const engine::Vq824tSetting vq824t{engine::ClockHzOf(shown_->inputs.CpuFreqValue),
                                       engine::ToQuantaTiming(details_->timing)};
    // The rate goes over in whole Bd and the delay in whole ps, so 512.5 ns become 512500.
    // Rounding rather than truncating keeps a product that falls just below a whole number from
    // losing one.
    const engine::HostMatch match =
        engine::MatchHost(*host, clockHz, vq824t, std::llround(shown_->inputs.BaudrateValue),
                          std::llround(details_->t_prop_ns * 1000.0));
    // A match without a command is not kept, so the bus check adds an adapter only when this
    // window can also say how to set it.
    hostMatch_ = match.ip_link ? std::optional(match) : std::nullopt;
    ipLinkCommand_ = match.ip_link ? QString::fromStdString(*match.ip_link) : QString();
    if (match.ip_link) {
        // The hyphens are replaced in a copy, which leaves ipLinkCommand_ with the plain ones that
        // its button copies.
        forms::ShowSentence(*IpLink,
                            QString(ipLinkCommand_).replace(QLatin1Char('-'), QChar(0x2011)),
                            ipLinkCommand_);
    } else {
        forms::ShowSentence(*IpLink, QStringLiteral("none"));
    }
    // Registers only beside a command: both set the same setting, or neither is offered.
    const std::string registers = match.ip_link ? engine::HostRegistersText(match) : "";
    // Three cases: no command, a command for a controller without a register form, and the
    // register values themselves. Only the last turns the copy button on.
    forms::ShowSentence(*HostRegisters, !match.ip_link      ? QStringLiteral("none")
                                        : registers.empty() ? QStringLiteral("no register form")
                                                            : QString::fromStdString(registers));
    // Shown with or without a command, as the sentence is made from the match in both cases.
    forms::ShowSentence(*HostBudget, QString::fromStdString(engine::HostBudgetSentence(match)));
    CopyIpLink->setEnabled(match.ip_link.has_value());
    CopyHostRegisters->setEnabled(!registers.empty());
    RefreshToolForms(&match);
}

// The other tools' forms of `match` (none without a match or beside no command), each with why
// it is missing where the command stands without it.
void BitTimingDetails::RefreshToolForms(const engine::HostMatch* match) {
    const bool command = match != nullptr && match->ip_link;
    // A form that the match lacks becomes an empty text, and empty is what marks it as missing for
    // the labels and the buttons below.
    const auto text = [](const std::optional<std::string>& form) {
        return form ? QString::fromStdString(*form) : QString();
    };
    networkdSection_ = command ? text(match->systemd_networkd) : QString();
    pythonCanTiming_ = command ? text(match->python_can) : QString();
    pcanBasicWord_ =
        command ? QString::fromStdString(engine::HostPcanBasicText(*match)) : QString();
    // The label shows "none" without a command, `missing` where there is a command but not this
    // form, and otherwise `shown`. `form` is the text to be copied and may differ from `shown`, as
    // it does for the PCAN-Basic word.
    const auto show = [command](QLabel& label, const QString& form, const QString& shown,
                                const QString& missing) {
        forms::ShowSentence(label, !command         ? QStringLiteral("none")
                                   : form.isEmpty() ? missing
                                                    : shown);
    };
    // The section carries the command's quantum: it stands wherever the command does.
    show(*HostNetworkd, networkdSection_, networkdSection_, QStringLiteral("none"));
    // The limits in the sentence are the codec's own constants, so the explanation follows them
    // when they change.
    show(*HostPythonCan, pythonCanTiming_, pythonCanTiming_,
         QStringLiteral("no python-can BitTiming: it takes brp up to %1, tseg1 %2, tseg2 %3, "
                        "sjw %4 and a sample point of at least %5 %")
             .arg(engine::codecs::kPythonCanBrpMax)
             .arg(engine::codecs::kPythonCanTseg1Max)
             .arg(engine::codecs::kPythonCanTseg2Max)
             .arg(engine::codecs::kPythonCanSjwMax)
             .arg(engine::codecs::kPythonCanSamplePointLeastPercent));
    show(*HostPcanBasic, pcanBasicWord_, QStringLiteral("PCAN-Basic BTR0BTR1 ") + pcanBasicWord_,
         QStringLiteral("no PCAN-Basic BTR0BTR1 word: an SJA1000 at %1 MHz only")
             .arg(engine::codecs::kPcanBasicClockHz / 1000000));
    // The buttons follow the kept texts, not the labels, so an explanation of why a form is
    // missing can never be copied as if it were the form.
    CopyHostNetworkd->setEnabled(!networkdSection_.isEmpty());
    CopyHostPythonCan->setEnabled(!pythonCanTiming_.isEmpty());
    CopyHostPcanBasic->setEnabled(!pcanBasicWord_.isEmpty());
}

} // namespace vq::ui
