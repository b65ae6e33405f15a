// The bus window: its table model (add, remove, edit, refused edits with their reasons), the
// findings in words and the pairs' table (the failures first, then the smallest slack; sorted by
// each column), the bus file opened and saved again unchanged, read off the GUI thread and only
// from a regular file, a failed save that leaves the file on disk as it was, a long refusal that
// keeps the window's width, nodes whose controller only their ip -details file gives, each
// node's Use button, undo and redo of edits and of a Use, the mark of unsaved edits and the
// three answers of its question, "Check a bus…" into the open window with the matched adapter,
// the main window's close with a bus window open, and the Tab order.
#include "app/application.h"
#include "engine/analysis/host_match.h"
#include "engine/controllers/controller_table.h"
#include "engine/search/bit_timing.h"
#include "engine/search/result_texts.h"
#include "engine/words/bus_texts.h"
#include "files/bus_file.h"
#include "ui/bus_window/bus_window.h"
#include "ui/main_window/form1.h"

#include "full_disk.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

#include <memory>
#include <optional>

using vq::ui::BusNodesModel;
using vq::ui::BusPairsModel;
using vq::ui::BusWindow;

namespace {

// VQ_BUS_FILES_DIR has to be defined by the build as a string literal, since QStringLiteral takes
// nothing else. The tests append "/bus.toml" and the like, so it needs no slash at its end.
const QString kBusFiles = QStringLiteral(VQ_BUS_FILES_DIR);

// Every row's shown texts, for comparing two models.
QStringList Contents(const BusNodesModel& model) {
    // The rate and the length come first, so a change to either shows in a comparison just as a
    // changed cell does. Six nodes of seven columns give 2 + 6 * 7 = 44 texts.
    QStringList texts{QString::number(model.NominalRate()), QString::number(model.Length())};
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < BusNodesModel::ColumnCount; ++column) {
            texts << model.index(row, column).data().toString();
        }
    }
    return texts;
}

// A file that cannot be opened gives the same empty array as an empty file, so two missing files
// compare equal. A test that compares two files must also check that one of them holds something.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// How long a read of a small file may take on a loaded machine before a test gives up.
constexpr int kReadEndsMs = 20000;
const QString kOpened = QStringLiteral("opened");
const QString kRefused = QStringLiteral("refused");

// Opens `path` in `window` and waits until the read has ended: kOpened, kRefused or "no end".
QString OpenIn(BusWindow& window, const QString& path) {
    QSignalSpy ended(&window, &BusWindow::OpenEnded);
    window.OpenFile(path);
    if (!ended.wait(kReadEndsMs)) {
        return QStringLiteral("no end");
    }
    return ended.at(0).at(0).toBool() ? kOpened : kRefused;
}

// The lines of the window's verdicts, failures and warnings, as its list shows them.
QStringList Findings(const BusWindow& window) {
    QStringList lines;
    const auto* list = window.findChild<QListView*>(QStringLiteral("Verdicts"));
    for (int row = 0; list != nullptr && row < list->model()->rowCount(); ++row) {
        lines << list->model()->index(row, 0).data().toString();
    }
    return lines;
}

const BusPairsModel& PairsOf(const BusWindow& window) {
    return *qobject_cast<const BusPairsModel*>(
        window.findChild<QTableView*>(QStringLiteral("Pairs"))->model());
}

// The check's order of two pairs' slacks: none before every figure.
int SlackOrder(const vq::engine::PairReport& a, const vq::engine::PairReport& b) {
    if (!a.slack_ppm || !b.slack_ppm) {
        return int{b.slack_ppm.has_value()} - int{a.slack_ppm.has_value()};
    }
    return *a.slack_ppm < *b.slack_ppm ? -1 : *b.slack_ppm < *a.slack_ppm ? 1 : 0;
}

// Everything the check says in words, as the command line's report says it.
std::vector<std::string> Words(const vq::engine::Bus& bus, const vq::engine::BusReport& report) {
    std::vector<std::string> words{vq::engine::VerdictText(report)};
    for (const auto* findings : {&report.failures, &report.warnings}) {
        for (const vq::engine::BusFinding& finding : *findings) {
            words.push_back(
                vq::engine::FindingText(bus, report, finding, vq::engine::TextSurface::Window));
        }
    }
    for (const vq::engine::PairReport& pair : report.pairs) {
        words.push_back(vq::engine::PairText(bus, pair, vq::engine::TextSurface::Window));
    }
    return words;
}

// Answers the next unsaved-edits question with `answer` once it is shown, from the event loop
// that the question runs, and then rejects a file dialog that follows it; `asked` counts the
// questions seen.
class UnsavedAnswerer : public QObject {
public:
    explicit UnsavedAnswerer(QMessageBox::StandardButton answer)
        : answer_(answer) {
        connect(&poll_, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal);
                box != nullptr && box->objectName() == QStringLiteral("UnsavedEdits")) {
                ++asked;
                QTest::mouseClick(box->button(answer_), Qt::LeftButton);
            } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                ++fileDialogs;
                files->reject();
            }
        });
        poll_.start(10);
    }

    int asked = 0;
    int fileDialogs = 0;

private:
    QMessageBox::StandardButton answer_;
    QTimer poll_;
};

// With VQ_SCREENSHOTS set, shows `window` and saves a picture of it there as `name`; false when
// the window never showed.
bool ShowAndShoot(QWidget& window, const char* name) {
    const QByteArray shots = qgetenv("VQ_SCREENSHOTS");
    if (shots.isEmpty()) {
        return true;
    }
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return false;
    }
    QDir().mkpath(QString::fromLocal8Bit(shots));
    return window.grab().save(QString::fromLocal8Bit(shots) + u'/' + QString::fromLatin1(name));
}

} // namespace

class BusWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { vq::app::PrepareApplication(); }

    void addRemoveAndEditRows();
    void refusesABadEditWithItsReason_data();
    void refusesABadEditWithItsReason();
    void verdictsNameTheFailingNodeAndPutTheWorstPairFirst();
    void aNodeThatBreaksItsDataSheetRulesFails();
    void openSaveOpenGivesTheSameBusAndSaveAgainTheSameBytes();
    void aBadFileIsReportedWithFileLineAndKeyAndChangesNothing();
    void theFileIsReadOffTheGuiThreadAndTheLatestOpenWins();
    void onlyRegularFilesAreOpened_data();
    void onlyRegularFilesAreOpened();
    void aFailedSaveLeavesTheFileOnDiskAsItWas_data();
    void aFailedSaveLeavesTheFileOnDiskAsItWas();
    void aRefusalQuotingALongNameKeepsTheWindowsWidth();
    void aPrescalerStepIsKeptInEveryEdit();
    void aNodeFromIpDetailsJson();
    void aControllerTheTableLacksKeepsItsFilesLimits();
    void useBestSettingTakesItIntoTheTable();
    void undoAndRedoByKeyAndButton();
    void thePairsSortByEachColumn_data();
    void thePairsSortByEachColumn();
    void unsavedEditsAreAskedAbout_data();
    void unsavedEditsAreAskedAbout();
    void checkABusAgainReplacesItsNodesAndBringsTheAdapter_data();
    void checkABusAgainReplacesItsNodesAndBringsTheAdapter();
    void theMainWindowsCloseClosesTheBusWindow_data();
    void theMainWindowsCloseClosesTheBusWindow();
    void tabLeavesTheNodesAndReachesEveryUseButton();
    void nodesWithoutPpmOrDelayAreWarnedOfAndSavedWithout();
    void everyControlHasAnAccessibleName();
};

// Drives the model without a window, from an empty table to two nodes and back to one.
void BusWindowTest::addRemoveAndEditRows() {
    BusNodesModel model;
    // Set up before the first edit, so that the count of 0 at the end covers every edit of this
    // test.
    QSignalSpy refused(&model, &BusNodesModel::EditRefused);
    // With no row to be like, -1 starts the table; row 0 is then the pattern for the second node.
    // The name is not copied but numbered on, since two nodes may not share a name.
    QVERIFY(model.AddRowLike(-1));
    QVERIFY(model.AddRowLike(0));
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(0, BusNodesModel::Name).data().toString(), QStringLiteral("node 1"));
    QCOMPARE(model.index(1, BusNodesModel::Name).data().toString(), QStringLiteral("node 2"));
    // 1C40 in quanta: the high byte 1C holds 12 + 1 = 13 for segment 1 and 1 + 1 = 2 for segment
    // 2, the low byte 40 holds an SJW of 1 + 1 = 2 at the smallest prescaler.
    QCOMPARE(model.index(0, BusNodesModel::Timing).data().toString(), QStringLiteral("btr=1C40"));

    // The blanks around the name are cut off: the loop below expects "adapter".
    QVERIFY(model.setData(model.index(1, BusNodesModel::Name), QStringLiteral(" adapter ")));
    QVERIFY(model.setData(model.index(1, BusNodesModel::Controller), QStringLiteral("sja1000")));
    // The quanta stay; the form follows the new controller's register.
    QCOMPARE(model.index(1, BusNodesModel::Timing).data().toString(),
             QStringLiteral("btr0=40 btr1=1C"));
    // At 8 MHz a clock period is 125 ns, so the timing typed next fits a prescaler of 1: 1 + 6 + 7
    // + 2 = 16 quanta of 125 ns make 2000 ns, which is 500000 Bd.
    QVERIFY(model.setData(model.index(1, BusNodesModel::ClockMHz), QStringLiteral("8")));
    QVERIFY(model.setData(model.index(1, BusNodesModel::Timing),
                          QStringLiteral("tq_ns=125 prop_seg=6 phase_seg1=7 phase_seg2=2 sjw=1")));
    QVERIFY(model.setData(model.index(1, BusNodesModel::Ppm), QStringLiteral("100")));
    QVERIFY(model.setData(model.index(1, BusNodesModel::DelayNs), QStringLiteral("150.5")));
    // In the order of the model's columns, because the loop uses the column number as the index
    // here. The timing stays in the form it was typed in, and the verdict in the last column is
    // computed, not set.
    const QStringList adapter{
        QStringLiteral("adapter"),
        QStringLiteral("sja1000"),
        QStringLiteral("8"),
        QStringLiteral("tq_ns=125 prop_seg=6 phase_seg1=7 phase_seg2=2 sjw=1"),
        QStringLiteral("100"),
        QStringLiteral("150.5"),
        QStringLiteral("ok")};
    for (int column = 0; column < BusNodesModel::ColumnCount; ++column) {
        QCOMPARE(model.index(1, column).data().toString(), adapter[column]);
    }
    // Kept in whole picoseconds: 150.5 ns * 1000 = 150500 ps.
    QCOMPARE(model.Rows()[1].node.delay_ps, 150500);
    QVERIFY(model.Report().ok);
    // Two nodes make one pair.
    QCOMPARE(model.Report().pairs.size(), std::size_t{1});

    // The row behind moves up, so the adapter is found at row 0 afterwards, and a node alone on
    // the bus leaves no pair to report.
    model.RemoveRows({0});
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, BusNodesModel::Name).data().toString(), QStringLiteral("adapter"));
    QVERIFY(model.Report().pairs.empty());
    QCOMPARE(refused.count(), 0);
}

void BusWindowTest::refusesABadEditWithItsReason_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty name") << int(BusNodesModel::Name) << " "
                                << "Not taken: the name of node \"gateway\" cannot be empty: "
                                   "every node needs a name.";
    QTest::newRow("name of another node")
        << int(BusNodesModel::Name) << "PC adapter"
        << "Not taken: the name of node \"gateway\" cannot be \"PC adapter\": another node has "
           "that name.";
    QTest::newRow("unknown controller") << int(BusNodesModel::Controller) << "ifi_canfd"
                                        << "Not taken: the controller of node \"gateway\" cannot "
                                           "be \"ifi_canfd\": not a controller "
                                           "this program knows.";
    QTest::newRow("controller whose limits the timing breaks")
        << int(BusNodesModel::Controller) << "at91"
        << "Not taken: the controller of node \"gateway\" cannot be the at91: its brp of 1 is "
           "outside the at91's 2 to 128; change the timing first.";
    QTest::newRow("clock not a number")
        << int(BusNodesModel::ClockMHz) << "16MHz"
        << "Not taken: the clock (MHz) of node \"gateway\" must be a number of MHz above 0 up to "
           "20 (the VQ824T's CAN module), to whole Hz (such as 16 or 7.3728).";
    QTest::newRow("clock finer than 1 Hz")
        << int(BusNodesModel::ClockMHz) << "16.0000001"
        << "Not taken: the clock (MHz) of node \"gateway\" must be a number of MHz above 0 up to "
           "20 (the VQ824T's CAN module), to whole Hz (such as 16 or 7.3728).";
    QTest::newRow("clock beyond the VQ824T's CAN module")
        << int(BusNodesModel::ClockMHz) << "20.5"
        << "Not taken: the clock (MHz) of node \"gateway\" must be a number of MHz above 0 up to "
           "20 (the VQ824T's CAN module), to whole Hz (such as 16 or 7.3728).";
    QTest::newRow("clock of 0")
        << int(BusNodesModel::ClockMHz) << "0"
        << "Not taken: the clock (MHz) of node \"gateway\" must be a number of MHz above 0 up to "
           "20 (the VQ824T's CAN module), to whole Hz (such as 16 or 7.3728).";
    QTest::newRow("timing of another controller's register")
        << int(BusNodesModel::Timing) << "btr0=00 btr1=1C"
        << "Not taken: the timing of node \"gateway\" is refused: btr0 is a register of the "
           "sja1000, not of the VQ824T.";
    QTest::newRow("timing of a BTR value the VQ824T cannot take")
        << int(BusNodesModel::Timing) << "btr=FFFF"
        << "Not taken: the timing of node \"gateway\" is refused: btr is not a setting of the "
           "VQ824T CAN module.";
    QTest::newRow("timing outside the limits")
        << int(BusNodesModel::Timing) << "brp=1 tseg1=17 tseg2=2 sjw=1"
        << "Not taken: the timing of node \"gateway\" is refused: tseg1 of 17 is outside "
           "the VQ824T's 2 to 16.";
    QTest::newRow("negative ppm")
        << int(BusNodesModel::Ppm) << "-5"
        << "Not taken: the oscillator (ppm) of node \"gateway\" must be a whole number of ppm "
           "from 0 to 1000000, or empty for none given.";
    QTest::newRow("delay to 4 decimals")
        << int(BusNodesModel::DelayNs) << "1.0005"
        << "Not taken: the delay (ns) of node \"gateway\" must be a number of ns from 0 to "
           "1000000, to 3 decimals at most, or empty for none given.";
}

// A bad edit leaves the row as it was and says why; nothing else changes.
void BusWindowTest::refusesABadEditWithItsReason() {
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, reason);
    BusWindow window;
    QCOMPARE(OpenIn(window, kBusFiles + QStringLiteral("/bus.toml")), kOpened);
    BusNodesModel& model = window.Model();
    const QStringList before = Contents(model);
    QSignalSpy refused(&model, &BusNodesModel::EditRefused);
    QSignalSpy changed(&model, &BusNodesModel::dataChanged);
    QVERIFY(!model.setData(model.index(0, column), text));
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.at(0).at(0).toString(), reason);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(Contents(model), before);
    // The window shows the reason until the next edit is taken, and a screen reader reads it.
    auto* message = window.findChild<QLabel*>(QStringLiteral("Message"));
    QVERIFY2(message != nullptr, "Message");
    QCOMPARE(message->text(), reason);
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(message);
    QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("Edit and file status"));
    QCOMPARE(reader->text(QAccessible::Description), reason);
    QVERIFY(model.setData(model.index(0, BusNodesModel::Ppm), QStringLiteral("50")));
    QVERIFY(message->text().isEmpty());
    QVERIFY(reader->text(QAccessible::Description).isEmpty());
}

void BusWindowTest::verdictsNameTheFailingNodeAndPutTheWorstPairFirst() {
    BusWindow window;
    QCOMPARE(OpenIn(window, kBusFiles + QStringLiteral("/bus.toml")), kOpened);
    BusNodesModel& model = window.Model();
    // An adapter 1 % off the nominal rate: every pair with it fails; a 400 m bus leaves the
    // sensor's time segment 1 too short.
    QVERIFY(model.setData(model.index(1, BusNodesModel::ClockMHz), QStringLiteral("8.08")));
    model.SetLength(400000);
    const vq::engine::BusReport& report = model.Report();
    const QStringList texts = Findings(window);
    QCOMPARE(texts.front(), QStringLiteral("The bus fails."));
    QVERIFY(!report.ok);
    const auto failing = std::ranges::find_if(report.nodes, [](const auto& n) { return !n.ok; });
    QVERIFY(failing != report.nodes.end());
    QVERIFY(texts[1].startsWith(QStringLiteral("Fails: ")));
    QVERIFY(texts.back().startsWith(QStringLiteral("Sample-point spread")));
    // The pairs in their table: the failures first, then the smallest slack, a pair with a
    // failing node (no slack) before all.
    auto* pairs = window.findChild<QTableView*>(QStringLiteral("Pairs"));
    QVERIFY2(pairs != nullptr, "Pairs");
    const QAbstractItemModel& shown = *pairs->model();
    QCOMPARE(shown.rowCount(), static_cast<int>(report.pairs.size()));
    QCOMPARE(shown.index(0, BusPairsModel::Slack).data().toString(), QStringLiteral("none"));
    QCOMPARE(shown.index(0, BusPairsModel::Budget).data().toString(), QStringLiteral("none"));
    bool failuresEnded = false;
    for (int row = 0; row < shown.rowCount(); ++row) {
        const vq::engine::PairReport& pair = PairsOf(window).PairAt(row);
        QCOMPARE(shown.index(row, BusPairsModel::A).data().toString(),
                 QString::fromStdString(model.Bus().nodes[pair.a].name));
        QCOMPARE(shown.index(row, BusPairsModel::Verdict).data().toString(),
                 pair.ok ? QStringLiteral("ok") : QStringLiteral("FAILS"));
        QVERIFY(!(failuresEnded && !pair.ok));
        failuresEnded = failuresEnded || pair.ok;
        if (row > 0 && pair.ok == PairsOf(window).PairAt(row - 1).ok) {
            QVERIFY(SlackOrder(PairsOf(window).PairAt(row - 1), pair) <= 0);
        }
    }
    QCOMPARE(model.index(static_cast<int>(failing - report.nodes.begin()), BusNodesModel::Verdict)
                 .data()
                 .toString(),
             QStringLiteral("FAILS"));
    // The picture says so in words too.
    auto* picture = window.findChild<vq::ui::BusPicture*>(QStringLiteral("Picture"));
    QVERIFY2(picture != nullptr, "Picture");
    QVERIFY(picture->accessibleDescription().contains(QStringLiteral("fails: time segment 1")));
}

// A timing within the MCP251x's limits that its data sheet forbids is taken, and the node fails
// with the rule's words in the table, the verdicts and the picture.
void BusWindowTest::aNodeThatBreaksItsDataSheetRulesFails() {
    BusWindow window;
    QCOMPARE(OpenIn(window, kBusFiles + QStringLiteral("/bus.toml")), kOpened);
    BusNodesModel& model = window.Model();
    const int sensor = 4;
    QCOMPARE(model.index(sensor, BusNodesModel::Controller).data().toString(),
             QStringLiteral("mcp251x"));
    QVERIFY(model.Report().ok);
    QVERIFY(model.setData(model.index(sensor, BusNodesModel::Timing),
                          QStringLiteral("brp=1 tseg1=13 tseg2=2 sjw=3")));
    QCOMPARE(model.index(sensor, BusNodesModel::Verdict).data().toString(),
             QStringLiteral("FAILS"));
    const QStringList texts = Findings(window);
    QCOMPARE(texts[0], QStringLiteral("The bus fails."));
    QCOMPARE(texts[1], QStringLiteral("Fails: sensor: sjw of 3 is not below the mcp251x's phase "
                                      "segment 2 of 2: its data sheet forbids that."));
    auto* picture = window.findChild<vq::ui::BusPicture*>(QStringLiteral("Picture"));
    QVERIFY2(picture != nullptr, "Picture");
    QVERIFY(picture->accessibleDescription().contains(
        QStringLiteral("(87.50 %), fails: sjw of 3 is not below the mcp251x's phase segment 2 "
                       "of 2.")));
    // SJW 1 keeps the rules: the node works again.
    QVERIFY(model.setData(model.index(sensor, BusNodesModel::Timing),
                          QStringLiteral("brp=1 tseg1=13 tseg2=2 sjw=1")));
    QCOMPARE(model.index(sensor, BusNodesModel::Verdict).data().toString(), QStringLiteral("ok"));
    QVERIFY(model.Report().ok);
}

void BusWindowTest::openSaveOpenGivesTheSameBusAndSaveAgainTheSameBytes() {
    QTemporaryDir folder;
    BusWindow window;
    QCOMPARE(OpenIn(window, kBusFiles + QStringLiteral("/bus.toml")), kOpened);
    QCOMPARE(window.Model().rowCount(), 6);
    QCOMPARE(window.windowTitle(), QStringLiteral("Bus check - bus.toml[*]"));
    const QStringList opened = Contents(window.Model());
    const QString first = folder.filePath(QStringLiteral("first.toml"));
    const QString second = folder.filePath(QStringLiteral("second.toml"));
    QVERIFY(window.SaveFile(first));

    BusWindow again;
    QCOMPARE(OpenIn(again, first), kOpened);
    QCOMPARE(Contents(again.Model()), opened);
    QVERIFY(again.SaveFile(second));
    QCOMPARE(FileBytes(second), FileBytes(first));
    QVERIFY(!FileBytes(first).isEmpty());
}

void BusWindowTest::aBadFileIsReportedWithFileLineAndKeyAndChangesNothing() {
    QTemporaryDir folder;
    const QString bad = folder.filePath(QStringLiteral("bad.toml"));
    {
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("bitrate = 500000\n[[node]]\nname = \"a\"\ncontroller = \"sja1000\"\n"
                   "clock_mhz = 8\nbtr0 = \"0G\"\nbtr1 = \"1C\"\n");
    }
    BusWindow window;
    QStringList reported;
    window.SetErrorReporter([&](const QString& message) { reported << message; });
    QCOMPARE(OpenIn(window, kBusFiles + QStringLiteral("/bus.toml")), kOpened);
    const QStringList before = Contents(window.Model());
    QCOMPARE(OpenIn(window, bad), kRefused);
    QCOMPARE(OpenIn(window, folder.filePath(QStringLiteral("missing.toml"))), kRefused);
    QVERIFY(!window.SaveFile(folder.filePath(QStringLiteral("no folder/bus.toml"))));
    QCOMPARE(reported.size(), 3);
    QCOMPARE(reported[0], QStringLiteral("The bus file was not opened.\n%1:6: btr0: must be a "
                                         "register value in hexadecimal such as \"1C\" or "
                                         "\"0x1C\".")
                              .arg(bad));
    QVERIFY(reported[1].contains(
        QStringLiteral("missing.toml: (file): cannot be read: No such file or directory.")));
    QVERIFY2(
        reported[2].startsWith(QStringLiteral("The bus file \"%1\" could not be saved: ")
                                   .arg(folder.filePath(QStringLiteral("no folder/bus.toml")))) &&
            reported[2].endsWith(QStringLiteral("; no file was made.")),
        qPrintable(reported[2]));
    QCOMPARE(Contents(window.Model()), before);
    QCOMPARE(window.windowTitle(), QStringLiteral("Bus check - bus.toml[*]"));
}

// Open… returns at once: the window answers while the file is read and says so; an open asked
// for while another is under way replaces it, so the earlier one's fault never shows.
void BusWindowTest::theFileIsReadOffTheGuiThreadAndTheLatestOpenWins() {
    QTemporaryDir folder;
    const QString bad = folder.filePath(QStringLiteral("bad.toml"));
    QVERIFY(WriteFile(bad, "bitrate = \"fast\"\n"));
    BusWindow window;
    QStringList reported;
    window.SetErrorReporter([&](const QString& message) { reported << message; });
    auto* message = window.findChild<QLabel*>(QStringLiteral("Message"));
    QVERIFY2(message != nullptr, "Message");
    QSignalSpy ended(&window, &BusWindow::OpenEnded);
    window.OpenFile(bad);
    window.OpenFile(kBusFiles + QStringLiteral("/bus.toml"));
    QCOMPARE(window.Model().rowCount(), 0);
    QCOMPARE(message->text(), QStringLiteral("Reading bus.toml…"));
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kReadEndsMs);
    QCOMPARE(ended.at(0).at(0).toBool(), true);
    QCOMPARE(window.Model().rowCount(), 6);
    QVERIFY(message->text().isEmpty());
    QCOMPARE(reported, QStringList());
}

void BusWindowTest::onlyRegularFilesAreOpened_data() {
    QTest::addColumn<QString>("opened");
    QTest::addColumn<bool>("ipDetails");
    QTest::addColumn<QString>("fault");
    const QString pipe = QStringLiteral("is a named pipe, not a regular file: a window opens "
                                        "regular files only.");
    QTest::newRow("a named pipe as the bus file")
        << "pipe.toml" << false << "The bus file was not opened.\n%1/pipe.toml: (file): " + pipe;
    QTest::newRow("a named pipe as a node's ip_details_json file")
        << "with_pipe.toml" << false
        << "The bus file was not opened.\n%1/with_pipe.toml:4: ip_details_json: \"pipe.json\" " +
               pipe;
    QTest::newRow("a named pipe as ip -details -json output")
        << "pipe.json" << true << "No node was added.\n%1/pipe.json: (file): " + pipe;
    QTest::newRow("a folder as the bus file")
        << "folder.toml" << false
        << "The bus file was not opened.\n%1/folder.toml: (file): is a folder, not a regular "
           "file: a window opens regular files only.";
}

// A named pipe would hold the read until something wrote into it: it is refused, at once, and
// the window stays as it was.
void BusWindowTest::onlyRegularFilesAreOpened() {
    QFETCH(QString, opened);
    QFETCH(bool, ipDetails);
    QFETCH(QString, fault);
    QTemporaryDir folder;
    QCOMPARE(mkfifo(folder.filePath(QStringLiteral("pipe.toml")).toLocal8Bit().constData(), 0600),
             0);
    QCOMPARE(mkfifo(folder.filePath(QStringLiteral("pipe.json")).toLocal8Bit().constData(), 0600),
             0);
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("folder.toml")));
    QVERIFY(WriteFile(folder.filePath(QStringLiteral("with_pipe.toml")),
                      "bitrate = 500000\n[[node]]\nname = \"can0\"\n"
                      "ip_details_json = \"pipe.json\"\n"));
    BusWindow window;
    QStringList reported;
    window.SetErrorReporter([&](const QString& message) { reported << message; });
    QCOMPARE(OpenIn(window, kBusFiles + QStringLiteral("/bus.toml")), kOpened);
    const QStringList before = Contents(window.Model());
    const QString path = folder.filePath(opened);
    if (ipDetails) {
        QSignalSpy ended(&window, &BusWindow::IpDetailsEnded);
        window.OpenIpDetailsFile(path);
        QVERIFY(ended.wait(kReadEndsMs));
        QCOMPARE(ended.at(0).at(0).toBool(), false);
    } else {
        QCOMPARE(OpenIn(window, path), kRefused);
    }
    QCOMPARE(reported, QStringList{fault.arg(folder.path())});
    QCOMPARE(Contents(window.Model()), before);
    QCOMPARE(window.windowTitle(), QStringLiteral("Bus check - bus.toml[*]"));
}

void BusWindowTest::aFailedSaveLeavesTheFileOnDiskAsItWas_data() {
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<bool>("replacing");
    QTest::addColumn<QString>("reason");
    QTest::newRow("past the file size limit, over a file") << false << true << "File too large";
    QTest::newRow("past the file size limit, a new file") << false << false << "File too large";
    QTest::newRow("on a full disk, over a file") << true << true << "No space left on device";
    QTest::newRow("on a full disk, a new file") << true << false << "No space left on device";
}

// A save that cannot write every byte keeps the old file's bytes, leaves no file beside it, says
// why, and does not name the window after the file. (Qt 6.4.2's QSaveFile::commit() reports a
// failed buffered write as committed, which left an empty file in place of the old one.)
void BusWindowTest::aFailedSaveLeavesTheFileOnDiskAsItWas() {
    QFETCH(bool, fullDisk);
    QFETCH(bool, replacing);
    QFETCH(QString, reason);
    QTemporaryDir scratch;
    const ScratchDisk disk(scratch, fullDisk);
    QVERIFY(disk.Made());
    if (!disk.MountRefused().isEmpty()) {
        QSKIP(qPrintable(disk.MountRefused()));
    }
    const QString& folder = disk.Folder();
    const QString path = folder + QStringLiteral("/saved.toml");
    const QByteArray old = "bitrate = 250000\n";
    if (replacing) {
        QVERIFY(WriteFile(path, old));
    }
    QStringList kept = replacing ? QStringList{QStringLiteral("saved.toml")} : QStringList();
    if (fullDisk) {
        QVERIFY(SmallTmpfs::Fill(folder + QStringLiteral("/filler")));
        kept.prepend(QStringLiteral("filler"));
    }
    BusWindow window;
    QStringList reported;
    window.SetErrorReporter([&](const QString& message) { reported << message; });
    QCOMPARE(OpenIn(window, kBusFiles + QStringLiteral("/bus.toml")), kOpened);
    bool saved = true;
    {
        std::optional<FileSizeLimit> limit;
        if (!fullDisk) {
            limit.emplace(100);
        }
        saved = window.SaveFile(path);
    }
    QVERIFY(!saved);
    QCOMPARE(reported,
             QStringList{QStringLiteral("The bus file \"%1\" could not be saved: %2; %3")
                             .arg(path, reason,
                                  replacing ? QStringLiteral("the file on disk is unchanged.")
                                            : QStringLiteral("no file was made."))});
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), kept);
    if (replacing) {
        QCOMPARE(FileBytes(path), old);
    }
    QCOMPARE(window.windowTitle(), QStringLiteral("Bus check - bus.toml[*]"));
}

// A refusal about a node whose name has 2,000 characters quotes its start and stays within the
// window's width; the window keeps its size. The image lands in the folder VQ_SCREENSHOTS names,
// when it is set.
// The Leaf's prescaler runs from 2 in steps of 2: a controller change and a timing typed are
// held to the step, and a quantum in ns turns into the prescaler the kernel's rounding to the
// step gives (190 ns at 16 MHz: 4, where a step of 1 would give 3).
void BusWindowTest::aPrescalerStepIsKeptInEveryEdit() {
    BusNodesModel model;
    QSignalSpy refused(&model, &BusNodesModel::EditRefused);
    QVERIFY(model.AddRowLike(-1));
    const QString leaf = QStringLiteral("kvaser_usb_leaf");
    QVERIFY(!model.setData(model.index(0, BusNodesModel::Controller), leaf));
    QCOMPARE(refused.takeFirst().at(0).toString(),
             QStringLiteral("Not taken: the controller of node \"node 1\" cannot be the "
                            "kvaser_usb_leaf: its brp of 1 is outside the kvaser_usb_leaf's 2 to "
                            "128 in steps of 2; change the timing first."));
    QVERIFY(model.setData(model.index(0, BusNodesModel::Timing),
                          QStringLiteral("brp=2 tseg1=13 tseg2=2 sjw=1")));
    QVERIFY(model.setData(model.index(0, BusNodesModel::Controller), leaf));
    QVERIFY(!model.setData(model.index(0, BusNodesModel::Timing),
                           QStringLiteral("brp=3 tseg1=13 tseg2=2 sjw=1")));
    QCOMPARE(refused.takeFirst().at(0).toString(),
             QStringLiteral("Not taken: the timing of node \"node 1\" is refused: brp of 3 is "
                            "outside the kvaser_usb_leaf's 2 to 128 in steps of 2."));
    QVERIFY(model.setData(model.index(0, BusNodesModel::Timing),
                          QStringLiteral("tq_ns=190 prop_seg=6 phase_seg1=7 phase_seg2=2 sjw=1")));
    QCOMPARE(model.Rows()[0].node.timing.brp, 4);
    QVERIFY(refused.isEmpty());
}

void BusWindowTest::aRefusalQuotingALongNameKeepsTheWindowsWidth() {
    BusWindow window;
    QCOMPARE(OpenIn(window, kBusFiles + QStringLiteral("/bus.toml")), kOpened);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QSize before = window.size();
    BusNodesModel& model = window.Model();
    QVERIFY(model.setData(model.index(0, BusNodesModel::Name), QString(2000, QLatin1Char('n'))));
    QVERIFY(!model.setData(model.index(0, BusNodesModel::Ppm), QStringLiteral("-5")));
    auto* message = window.findChild<QLabel*>(QStringLiteral("Message"));
    QVERIFY2(message != nullptr, "Message");
    // The name is quoted short, as every message quotes a given text.
    QVERIFY2(message->text().contains(QString(32, QLatin1Char('n')) + QStringLiteral("...\"")) &&
                 !message->text().contains(QString(33, QLatin1Char('n'))),
             qPrintable(message->text()));
    QApplication::processEvents();
    QCOMPARE(window.size(), before);
    QVERIFY2(window.minimumSizeHint().width() <= before.width(),
             qPrintable(QString::number(window.minimumSizeHint().width())));
    QVERIFY(message->geometry().right() < window.width());
    if (const QByteArray folder = qgetenv("VQ_SCREENSHOTS"); !folder.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(folder));
        window.grab().save(QString::fromLocal8Bit(folder) +
                           QStringLiteral("/bus_window_long_refusal.png"));
    }
}

void BusWindowTest::aNodeFromIpDetailsJson() {
    BusWindow window;
    QStringList reported;
    window.SetErrorReporter([&](const QString& message) { reported << message; });
    QCOMPARE(OpenIn(window, kBusFiles + QStringLiteral("/bus.toml")), kOpened);
    QVERIFY(window.AddIpDetails(FileBytes(kBusFiles + QStringLiteral("/can0.json")),
                                QStringLiteral("the pasted text")));
    const BusNodesModel& model = window.Model();
    QCOMPARE(model.rowCount(), 7);
    QCOMPARE(model.index(6, BusNodesModel::Name).data().toString(), QStringLiteral("can0"));
    QCOMPARE(model.index(6, BusNodesModel::Controller).data().toString(),
             QStringLiteral("sja1000"));
    QCOMPARE(model.index(6, BusNodesModel::Timing).data().toString(),
             QStringLiteral("tq_ns=125 prop_seg=6 phase_seg1=7 phase_seg2=2 sjw=1"));
    QVERIFY(!window.AddIpDetails(FileBytes(kBusFiles + QStringLiteral("/can0_fixed_bitrate.json")),
                                 QStringLiteral("the pasted text")));
    QCOMPARE(reported.size(), 1);
    QVERIFY(
        reported[0].startsWith(QStringLiteral("No node was added.\nthe pasted text: bittiming")));
    QCOMPARE(model.rowCount(), 7);
}

// A bus that `vq824t-btr --bus` takes with nodes whose controllers only their ip -details files
// give (a controller the table lacks; the table's sja1000 at a time segment 1 beyond its row) is
// opened with those files' limits and the same verdicts, checked against them when edited, saved
// as those files (the paths relative to where it is saved) and opened again into the same rows.
// The image lands in the folder VQ_SCREENSHOTS names, when it is set.
void BusWindowTest::aControllerTheTableLacksKeepsItsFilesLimits() {
    QTemporaryDir folder;
    const QByteArray can0 = FileBytes(kBusFiles + QStringLiteral("/can0.json"));
    QByteArray acme = can0;
    acme.replace(R"("name":"sja1000")", R"("name":"acme_can")");
    QByteArray wide = can0;
    wide.replace(R"("tseg1":{"min":1,"max":16})", R"("tseg1":{"min":1,"max":20})");
    wide.replace(R"("prop_seg":6)", R"("prop_seg":10)");
    QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("dev")));
    QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("other")));
    QVERIFY(WriteFile(folder.filePath(QStringLiteral("acme.json")), acme));
    QVERIFY(WriteFile(folder.filePath(QStringLiteral("dev/wide.json")), wide));
    const QString bus = folder.filePath(QStringLiteral("unknown.toml"));
    QVERIFY(WriteFile(bus, "bitrate = 500000\n[[node]]\nname = \"a\"\nip_details_json = "
                           "\"acme.json\"\nppm = 50\n[[node]]\nname = \"w\"\nip_details_json = "
                           "\"dev/wide.json\"\n[[node]]\nname = \"b\"\ncontroller = \"vq824t\"\n"
                           "clock_mhz = 16\nbtr = \"1C40\"\n"));

    BusWindow window;
    QStringList reported;
    window.SetErrorReporter([&](const QString& message) { reported << message; });
    QCOMPARE(OpenIn(window, bus), kOpened);
    BusNodesModel& model = window.Model();
    const vq::files::BusFile read = vq::files::ReadBusFile(bus.toStdString());
    QCOMPARE(Words(model.Bus(), model.Report()), Words(read.bus, vq::engine::CheckBus(read.bus)));
    QCOMPARE(model.index(0, BusNodesModel::Controller).data().toString(),
             QStringLiteral("acme_can"));
    QCOMPARE(model.index(1, BusNodesModel::Controller).data().toString(),
             QStringLiteral("sja1000"));
    QCOMPARE(model.Rows()[1].node.controller->tseg1_max_tq, 20);
    QCOMPARE(model.index(1, BusNodesModel::Timing).data().toString(),
             QStringLiteral("tq_ns=125 prop_seg=8 phase_seg1=9 phase_seg2=2 sjw=1"));
    QCOMPARE(model.index(2, BusNodesModel::Controller).data().toString(), QStringLiteral("VQ824T"));
    const QStringList opened = Contents(model);

    // A timing is checked against the file's limits; its own controller, chosen, changes nothing.
    QSignalSpy refused(&model, &BusNodesModel::EditRefused);
    QVERIFY(!model.setData(model.index(0, BusNodesModel::Timing),
                           QStringLiteral("brp=1 tseg1=17 tseg2=2 sjw=1")));
    QVERIFY(!model.setData(model.index(1, BusNodesModel::Timing),
                           QStringLiteral("brp=1 tseg1=21 tseg2=2 sjw=1")));
    QCOMPARE(refused.count(), 2);
    QCOMPARE(refused.at(0).at(0).toString(),
             QStringLiteral("Not taken: the timing of node \"a\" is refused: tseg1 of 17 "
                            "is outside the acme_can's 1 to 16."));
    QVERIFY(model.setData(model.index(0, BusNodesModel::Controller), QStringLiteral("acme_can")));
    QCOMPARE(Contents(model), opened);

    // Saved where it was read and elsewhere: each time the files by their paths from there.
    const QString saved = folder.filePath(QStringLiteral("saved.toml"));
    const QString moved = folder.filePath(QStringLiteral("other/moved.toml"));
    QVERIFY(window.SaveFile(saved));
    QVERIFY(window.SaveFile(moved));
    QVERIFY(FileBytes(saved).contains("ip_details_json = \"acme.json\"\nppm = 50\n"));
    QVERIFY(FileBytes(saved).contains("ip_details_json = \"dev/wide.json\"\n"));
    QVERIFY(FileBytes(moved).contains("ip_details_json = \"../dev/wide.json\"\n"));
    for (const QString& path : {saved, moved}) {
        BusWindow again;
        QCOMPARE(OpenIn(again, path), kOpened);
        QCOMPARE(Contents(again.Model()), opened);
    }

    // A timing of its own cannot be saved as its file; the table's row takes it as today.
    QVERIFY(model.setData(model.index(1, BusNodesModel::Timing),
                          QStringLiteral("brp=1 tseg1=18 tseg2=2 sjw=1")));
    QVERIFY(!window.SaveFile(saved));
    QCOMPARE(reported.size(), 1);
    QVERIFY2(reported[0].startsWith(
                 QStringLiteral("The bus file was not saved.\nNode \"w\" has a clock or timing")),
             qPrintable(reported[0]));
    QVERIFY(model.setData(model.index(1, BusNodesModel::Timing),
                          QStringLiteral("brp=1 tseg1=13 tseg2=2 sjw=1")));
    QVERIFY(model.setData(model.index(1, BusNodesModel::Controller), QStringLiteral("sja1000")));
    QCOMPARE(model.Rows()[1].node.controller, vq::engine::FindController("sja1000"));
    QVERIFY(!model.Rows()[1].source);
    QVERIFY(window.SaveFile(saved));
    QVERIFY(FileBytes(saved).contains("controller = \"sja1000\"\nclock_mhz = 8\nbrp = 1\n"));

    // Open ip -details -json… takes the controller too; pasted output, which no file keeps, not.
    QSignalSpy added(&window, &BusWindow::IpDetailsEnded);
    window.OpenIpDetailsFile(folder.filePath(QStringLiteral("acme.json")));
    QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, kReadEndsMs);
    QCOMPARE(added.at(0).at(0).toBool(), true);
    QCOMPARE(model.index(3, BusNodesModel::Controller).data().toString(),
             QStringLiteral("acme_can"));
    QVERIFY(!window.AddIpDetails(acme, QStringLiteral("the pasted text")));
    QCOMPARE(reported.size(), 2);
    QCOMPARE(reported[1], QStringLiteral("No node was added.\nthe pasted text: "
                                         "bittiming_const.name: \"acme_can\" is not a controller "
                                         "this program knows (see --controllers)."));
    QVERIFY(window.SaveFile(moved));
    QVERIFY(FileBytes(moved).contains("name = \"can0\"\nip_details_json = \"../acme.json\"\n"));
    QVERIFY(ShowAndShoot(window, "bus_window_file_controllers.png"));
}

// Each VQ824T node's best setting has its own Use button, off where the node has it already;
// a Use is an edit that can be undone and redone, and each of them shows every suggestion and
// its button again, as an edit of a cell does.
void BusWindowTest::useBestSettingTakesItIntoTheTable() {
    BusWindow window;
    QCOMPARE(OpenIn(window, kBusFiles + QStringLiteral("/bus.toml")), kOpened);
    BusNodesModel& model = window.Model();
    // A second VQ824T node, so that each button is seen to be its own node's.
    QVERIFY(model.AddRowLike(0));
    const int second = model.rowCount() - 1;
    const auto buttons = [&] { return window.BestSettings().UseButtons(); };
    QCOMPARE(buttons().size(), std::size_t{2});
    const QString already = QStringLiteral("already the best setting for this bus");
    // The gateway's 1C40 is its best already: the button is off and says why.
    QVERIFY(!buttons()[0]->isEnabled());
    QCOMPARE(buttons()[0]->toolTip(), already);
    QCOMPARE(buttons()[0]->accessibleDescription(), already);
    auto* line = window.findChild<QLabel*>(QStringLiteral("BestSetting0"));
    QVERIFY2(line != nullptr, "BestSetting0");
    QCOMPARE(line->text(), QStringLiteral("gateway: BTR=1C40 is already the best setting for this "
                                          "bus (smallest slack 6,150\u00A0ppm)"));
    // A poor setting for the second node: 17 quanta, 470588 Bd on a bus of 500 kBd.
    const QString poor = QStringLiteral("brp=1 tseg1=13 tseg2=3 sjw=1");
    QVERIFY(model.setData(model.index(second, BusNodesModel::Timing), poor));
    const auto best = model.Report().nodes[static_cast<std::size_t>(second)].best;
    QVERIFY(best.has_value());
    QVERIFY(best->gain_ppm && best->gain_ppm->num() > 0);
    QVERIFY(!buttons()[0]->isEnabled());
    QVERIFY(buttons()[1]->isEnabled());
    QVERIFY(buttons()[1]->toolTip().isEmpty());
    QTest::mouseClick(buttons()[1], Qt::LeftButton);
    QCOMPARE(model.Rows()[static_cast<std::size_t>(second)].node.timing, best->timing);
    QCOMPARE(
        model.index(second, BusNodesModel::Timing).data().toString(),
        QStringLiteral("btr=%1").arg(QString::fromStdString(vq::engine::HexFormat(best->BTR, 4))));
    QVERIFY(model.Report().nodes[static_cast<std::size_t>(second)].best->current);
    QVERIFY(!buttons()[1]->isEnabled());
    QCOMPARE(buttons()[1]->toolTip(), already);
    QVERIFY(ShowAndShoot(window, "bus_window_best_setting.png"));

    // Undo the Use, then the edit, and redo both: the table, the suggestion and its button follow.
    QUndoStack& edits = window.Edits();
    edits.undo();
    QCOMPARE(model.index(second, BusNodesModel::Timing).data().toString(), poor);
    QVERIFY(buttons()[1]->isEnabled());
    edits.undo();
    QCOMPARE(model.index(second, BusNodesModel::Timing).data().toString(),
             QStringLiteral("btr=1C40"));
    QVERIFY(!buttons()[1]->isEnabled());
    edits.redo();
    QVERIFY(buttons()[1]->isEnabled());
    edits.redo();
    QCOMPARE(model.Rows()[static_cast<std::size_t>(second)].node.timing, best->timing);
    QVERIFY(!buttons()[1]->isEnabled());
    // Undo back to the file as opened: the added node goes, and so does the mark.
    QVERIFY(window.isWindowModified());
    while (edits.canUndo()) {
        edits.undo();
    }
    QCOMPARE(model.rowCount(), second);
    QCOMPARE(buttons().size(), std::size_t{1});
    QVERIFY(!window.isWindowModified());
}

// Ctrl+Z and Ctrl+Shift+Z undo and redo an edit of a cell (not one made inside its editor, which
// has its own); the Undo and Redo buttons are on only when there is something to take back.
void BusWindowTest::undoAndRedoByKeyAndButton() {
    BusWindow window;
    QCOMPARE(OpenIn(window, kBusFiles + QStringLiteral("/bus.toml")), kOpened);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    BusNodesModel& model = window.Model();
    auto* undo = window.findChild<QPushButton*>(QStringLiteral("Undo"));
    auto* redo = window.findChild<QPushButton*>(QStringLiteral("Redo"));
    QVERIFY(undo != nullptr && redo != nullptr);
    QVERIFY(!undo->isEnabled() && !redo->isEnabled());
    QVERIFY(model.setData(model.index(0, BusNodesModel::ClockMHz), QStringLiteral("8")));
    QVERIFY(model.setData(model.index(0, BusNodesModel::Name), QStringLiteral("gw")));
    QVERIFY(undo->isEnabled());
    auto* nodes = window.findChild<QTableView*>(QStringLiteral("Nodes"));
    nodes->setFocus();
    QTest::keyClick(nodes, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(model.index(0, BusNodesModel::Name).data().toString(), QStringLiteral("gateway"));
    QCOMPARE(model.index(0, BusNodesModel::ClockMHz).data().toString(), QStringLiteral("8"));
    QVERIFY(redo->isEnabled());
    QTest::mouseClick(undo, Qt::LeftButton);
    QCOMPARE(model.index(0, BusNodesModel::ClockMHz).data().toString(), QStringLiteral("16"));
    QVERIFY(!undo->isEnabled());
    QTest::keyClick(nodes, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(model.index(0, BusNodesModel::ClockMHz).data().toString(), QStringLiteral("8"));
    QTest::mouseClick(redo, Qt::LeftButton);
    QCOMPARE(model.index(0, BusNodesModel::Name).data().toString(), QStringLiteral("gw"));
    QVERIFY(!redo->isEnabled());
    // The nominal rate and the length are edits too.
    model.SetLength(100000);
    model.SetNominalRate(250000);
    window.Edits().undo();
    window.Edits().undo();
    QCOMPARE(model.NominalRate(), 500000);
    QCOMPARE(model.Length(), 40000);
    auto* rate = window.findChild<QSpinBox*>(QStringLiteral("NominalRate"));
    QCOMPARE(rate->value(), 500000);
}

// The pairs' table: sorted by any column, ties in the check's order, and back to it.
void BusWindowTest::thePairsSortByEachColumn_data() {
    QTest::addColumn<int>("column");
    QTest::newRow("node a") << int(BusPairsModel::A);
    QTest::newRow("node b") << int(BusPairsModel::B);
    QTest::newRow("rate difference") << int(BusPairsModel::RateDifference);
    QTest::newRow("budget") << int(BusPairsModel::Budget);
    QTest::newRow("slack") << int(BusPairsModel::Slack);
    QTest::newRow("verdict") << int(BusPairsModel::Verdict);
}

void BusWindowTest::thePairsSortByEachColumn() {
    QFETCH(int, column);
    BusWindow window;
    QCOMPARE(OpenIn(window, kBusFiles + QStringLiteral("/bus.toml")), kOpened);
    // A failing pair or two among the rest.
    QVERIFY(window.Model().setData(window.Model().index(1, BusNodesModel::ClockMHz),
                                   QStringLiteral("8.08")));
    auto* view = window.findChild<QTableView*>(QStringLiteral("Pairs"));
    const BusPairsModel& pairs = PairsOf(window);
    const auto checkOrder = [&] {
        std::vector<std::size_t> shown;
        for (int row = 0; row < pairs.rowCount(); ++row) {
            shown.push_back(static_cast<std::size_t>(&pairs.PairAt(row) -
                                                     window.Model().Report().pairs.data()));
        }
        return shown;
    };
    const std::vector<std::size_t> checks = checkOrder();
    QVERIFY(!pairs.PairAt(0).ok);
    // Rows `first` and `second` compared by the column's figures, names or verdicts.
    const auto compare = [&](int first, int second) {
        const vq::engine::PairReport& a = pairs.PairAt(first);
        const vq::engine::PairReport& b = pairs.PairAt(second);
        const auto& nodes = window.Model().Bus().nodes;
        const auto figures = [](const std::optional<vq::engine::Ratio>& x,
                                const std::optional<vq::engine::Ratio>& y) {
            if (!x || !y) {
                return int{y.has_value()} - int{x.has_value()};
            }
            return *x < *y ? -1 : *y < *x ? 1 : 0;
        };
        switch (column) {
        case BusPairsModel::A:
            return nodes[a.a].name.compare(nodes[b.a].name);
        case BusPairsModel::B:
            return nodes[a.b].name.compare(nodes[b.b].name);
        case BusPairsModel::RateDifference:
            return figures(a.rate_difference_ppm, b.rate_difference_ppm);
        case BusPairsModel::Budget:
            return figures(a.oscillator_budget_ppm, b.oscillator_budget_ppm);
        case BusPairsModel::Slack:
            return figures(a.slack_ppm, b.slack_ppm);
        default:
            return int{a.ok} - int{b.ok};
        }
    };
    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        view->sortByColumn(column, order);
        for (int row = 1; row < pairs.rowCount(); ++row) {
            const int compared = compare(row - 1, row);
            QVERIFY2(order == Qt::AscendingOrder ? compared <= 0 : compared >= 0,
                     qPrintable(QStringLiteral("row %1").arg(row)));
        }
    }
    // An edit keeps the column chosen; none chosen is the check's order again.
    QVERIFY(
        window.Model().setData(window.Model().index(0, BusNodesModel::Ppm), QStringLiteral("90")));
    QCOMPARE(view->horizontalHeader()->sortIndicatorSection(), column);
    view->sortByColumn(-1, Qt::AscendingOrder);
    QVERIFY(!pairs.PairAt(0).ok);
    QCOMPARE(checkOrder().size(), checks.size());
    for (int row = 1; row < pairs.rowCount(); ++row) {
        if (pairs.PairAt(row - 1).ok == pairs.PairAt(row).ok) {
            QVERIFY(SlackOrder(pairs.PairAt(row - 1), pairs.PairAt(row)) <= 0);
        }
    }
}

// The title marks unsaved edits; closing and Open… over them ask, and each answer does what it
// says: Save writes the file (or keeps the window and says why it could not), Discard goes on,
// Cancel keeps everything.
void BusWindowTest::unsavedEditsAreAskedAbout_data() {
    QTest::addColumn<bool>("closing"); // else Open…
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saveFails");
    QTest::addColumn<bool>("goesOn");
    const auto save = int(QMessageBox::Save);
    const auto discard = int(QMessageBox::Discard);
    const auto cancel = int(QMessageBox::Cancel);
    QTest::newRow("close, save") << true << save << false << true;
    QTest::newRow("close, save fails") << true << save << true << false;
    QTest::newRow("close, discard") << true << discard << false << true;
    QTest::newRow("close, cancel") << true << cancel << false << false;
    QTest::newRow("open, save") << false << save << false << true;
    QTest::newRow("open, discard") << false << discard << false << true;
    QTest::newRow("open, cancel") << false << cancel << false << false;
}

void BusWindowTest::unsavedEditsAreAskedAbout() {
    QFETCH(bool, closing);
    QFETCH(int, answer);
    QFETCH(bool, saveFails);
    QFETCH(bool, goesOn);
    QTemporaryDir folder;
    const QString folderPath = folder.filePath(QStringLiteral("buses"));
    QVERIFY(QDir().mkpath(folderPath));
    const QString path = folderPath + QStringLiteral("/sensor.toml");
    QVERIFY(WriteFile(path, "bitrate = 500000\n[[node]]\nname = \"a\"\ncontroller = "
                            "\"vq824t\"\nclock_mhz = 16\nbtr = \"1C40\"\n"));
    BusWindow window;
    QStringList reported;
    window.SetErrorReporter([&](const QString& message) { reported << message; });
    QCOMPARE(OpenIn(window, path), kOpened);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("Bus check - sensor.toml[*]"));
    QVERIFY(!window.isWindowModified());
    // Unchanged, nothing is asked.
    {
        UnsavedAnswerer answerer(QMessageBox::Cancel);
        window.Model().SetLength(1000);
        window.Edits().undo();
        QVERIFY(!window.isWindowModified());
        QVERIFY(window.close());
        QCOMPARE(answerer.asked, 0);
        window.show();
    }
    QVERIFY(
        window.Model().setData(window.Model().index(0, BusNodesModel::Ppm), QStringLiteral("30")));
    QVERIFY(window.isWindowModified());
    if (saveFails) {
        QVERIFY(QDir(folderPath).removeRecursively());
    }
    UnsavedAnswerer answerer(static_cast<QMessageBox::StandardButton>(answer));
    bool closed = false;
    if (closing) {
        closed = window.close();
        QCOMPARE(closed, goesOn);
    } else {
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("OpenBus")),
                          Qt::LeftButton);
        QCOMPARE(answerer.fileDialogs, goesOn ? 1 : 0);
    }
    QCOMPARE(answerer.asked, 1);
    QCOMPARE(window.isVisible(), !closed);
    const bool saved = answer == int(QMessageBox::Save) && !saveFails;
    QCOMPARE(FileBytes(path).contains("ppm = 30"), saved);
    QCOMPARE(window.isWindowModified(), !saved);
    QCOMPARE(reported.size(), saveFails ? 1 : 0);
    if (saveFails) {
        QVERIFY2(reported[0].contains(QStringLiteral("sensor.toml")), qPrintable(reported[0]));
    }
    QCOMPARE(window.Model().index(0, BusNodesModel::Ppm).data().toString(), QStringLiteral("30"));
}

// A node that gives no ppm or delay shows an empty cell, is named in one warning for each, and is
// saved without them; an empty cell is how an edit takes one away.
void BusWindowTest::nodesWithoutPpmOrDelayAreWarnedOfAndSavedWithout() {
    BusWindow window;
    QCOMPARE(OpenIn(window, kBusFiles + QStringLiteral("/bus.toml")), kOpened);
    BusNodesModel& model = window.Model();
    QCOMPARE(model.index(0, BusNodesModel::Ppm).data().toString(), QStringLiteral("100"));
    QCOMPARE(model.index(1, BusNodesModel::Ppm).data().toString(), QString());
    QCOMPARE(model.index(1, BusNodesModel::DelayNs).data().toString(), QString());
    QVERIFY(model.setData(model.index(0, BusNodesModel::Ppm), QStringLiteral(" ")));
    QVERIFY(model.setData(model.index(1, BusNodesModel::DelayNs), QStringLiteral("0")));
    QCOMPARE(model.index(0, BusNodesModel::Ppm).data().toString(), QString());
    QCOMPARE(model.index(1, BusNodesModel::DelayNs).data().toString(), QStringLiteral("0"));
    const QStringList texts = Findings(window);
    QVERIFY2(texts.contains(QStringLiteral(
                 "Warning: No oscillator tolerance given for gateway, PC adapter, host, old host, "
                 "sensor, bxcan: 0\u00A0ppm assumed, the check is optimistic.")),
             qPrintable(texts.join(u'\n')));
    QVERIFY2(
        texts.contains(QStringLiteral("Warning: No node delay given for host, old host, "
                                      "sensor, bxcan: 0 ns assumed, the check is optimistic.")),
        qPrintable(texts.join(u'\n')));
    const std::string saved = model.BusFileText(QDir(kBusFiles).absolutePath().toStdString());
    const vq::files::BusFile read =
        vq::files::ReadBusToml(saved, "saved.toml", QDir(kBusFiles).absolutePath().toStdString());
    QVERIFY(!read.bus.nodes[0].ppm_given);
    QVERIFY(read.bus.nodes[0].delay_given);
    QVERIFY(read.bus.nodes[1].delay_given);
    QVERIFY(!read.bus.nodes[2].delay_given);
    QCOMPARE(saved.find("ppm = "), std::string::npos);
    // A new bus's first node has neither, so that the engineer is asked for both.
    BusNodesModel fresh;
    QVERIFY(fresh.AddRowLike(-1));
    QCOMPARE(fresh.index(0, BusNodesModel::Ppm).data().toString(), QString());
    QCOMPARE(fresh.Report().warnings.size(), std::size_t{2});
}

// The bus windows open now, visible or not yet deleted.
std::vector<BusWindow*> BusWindows() {
    std::vector<BusWindow*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<BusWindow*>(widget);
            found != nullptr && found->isVisible()) {
            windows.push_back(found);
        }
    }
    return windows;
}

// "Check a bus…" opens one bus window with the setting and the matched adapter as nodes, then
// puts them into that window again: the nodes from there before are replaced (their names and
// oscillators kept), the others kept, as one undoable edit; once closed, a new window opens.
void BusWindowTest::checkABusAgainReplacesItsNodesAndBringsTheAdapter_data() {
    QTest::addColumn<QString>("controller");
    QTest::addColumn<QString>("form"); // the first key of the adapter's timing
    QTest::newRow("a controller with a register codec") << "sja1000"
                                                        << "btr0=";
    QTest::newRow("a controller without one") << "bxcan"
                                              << "brp=";
}

void BusWindowTest::checkABusAgainReplacesItsNodesAndBringsTheAdapter() {
    QFETCH(QString, controller);
    QFETCH(QString, form);
    QVERIFY(BusWindows().empty());
    vq::ui::BitTimingDetails details(vq::app::kBitTimingDetailsEventWiring);
    const vq::engine::SearchInputs inputs{16, 500000};
    const std::vector<vq::engine::Proposal> proposals = vq::engine::ListProposals(inputs);
    QVERIFY(!proposals.empty());
    QWidget mainWindow;
    mainWindow.resize(715, 388);
    details.ShowProposal(proposals.front(), inputs, mainWindow);
    QWidget& page = *details.Window();
    auto* checkBus = page.findChild<QPushButton*>(QStringLiteral("CheckBus"));
    QVERIFY2(checkBus != nullptr, "CheckBus");
    QCOMPARE(checkBus->accessibleName(),
             QStringLiteral("Check a bus with this setting as its first node"));
    page.findChild<QComboBox*>(QStringLiteral("HostController"))->setCurrentText(controller);
    page.findChild<QComboBox*>(QStringLiteral("HostClock"))->setCurrentText(QStringLiteral("8"));
    page.findChild<QSpinBox*>(QStringLiteral("NodeDelay"))->setValue(150);
    QTest::mouseClick(checkBus, Qt::LeftButton);
    QCOMPARE(BusWindows().size(), std::size_t{1});
    BusWindow* window = BusWindows().front();
    BusNodesModel& model = window->Model();
    QCOMPARE(model.NominalRate(), 500000);
    QCOMPARE(model.rowCount(), 2);
    const auto checkSetting = [&](const vq::engine::BusNode& node) {
        QCOMPARE(node.controller, &vq::engine::kVq824tLimits);
        QCOMPARE(node.clock_hz, 16000000);
        QCOMPARE(node.timing, vq::engine::ToQuantaTiming(details.details()->timing));
        QCOMPARE(node.delay_ps, 150000);
    };
    checkSetting(model.Rows()[0].node);
    const vq::engine::HostMatch match =
        vq::engine::MatchHost(*vq::engine::FindController(controller.toStdString()), 8000000,
                              {16000000, vq::engine::ToQuantaTiming(details.details()->timing)},
                              500000, std::llround(details.details()->t_prop_ns * 1000.0));
    const auto checkAdapter = [&](int row) {
        const vq::engine::BusNode& node = model.Rows()[static_cast<std::size_t>(row)].node;
        QCOMPARE(node.controller, match.host);
        QCOMPARE(node.clock_hz, 8000000);
        QCOMPARE(node.timing, match.timing);
        QVERIFY2(model.index(row, BusNodesModel::Timing).data().toString().startsWith(form),
                 qPrintable(model.index(row, BusNodesModel::Timing).data().toString()));
    };
    checkAdapter(1);
    QCOMPARE(model.index(1, BusNodesModel::Name).data().toString(), QStringLiteral("PC adapter"));
    QVERIFY(!window->isWindowModified());

    // The engineer names the node, gives its oscillator and adds another.
    QVERIFY(model.setData(model.index(0, BusNodesModel::Name), QStringLiteral("gateway")));
    QVERIFY(model.setData(model.index(0, BusNodesModel::Ppm), QStringLiteral("50")));
    QVERIFY(model.AddRowLike(1));
    const QStringList edited = Contents(model);
    const int editsBefore = window->Edits().count();
    // Another SJW and a longer delay in the details window, checked again.
    auto* sjw = page.findChild<QSpinBox*>(QStringLiteral("Sjw"));
    sjw->setValue(sjw->value() == 1 ? 2 : 1);
    page.findChild<QSpinBox*>(QStringLiteral("NodeDelay"))->setValue(200);
    QTest::mouseClick(checkBus, Qt::LeftButton);
    QCOMPARE(BusWindows().size(), std::size_t{1});
    QCOMPARE(BusWindows().front(), window);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(0, BusNodesModel::Name).data().toString(), QStringLiteral("gateway"));
    QCOMPARE(model.index(0, BusNodesModel::Ppm).data().toString(), QStringLiteral("50"));
    QCOMPARE(model.Rows()[0].node.timing.sjw_tq, sjw->value());
    QCOMPARE(model.Rows()[0].node.delay_ps, 200000);
    QCOMPARE(model.Rows()[1].node.delay_ps, 200000);
    QCOMPARE(model.index(2, BusNodesModel::Name).data().toString(), QStringLiteral("node 3"));
    QCOMPARE(window->Edits().count(), editsBefore + 1);
    window->Edits().undo();
    QCOMPARE(Contents(model), edited);

    // A node from there that was removed comes back as a node of its own.
    model.RemoveRows({1});
    QTest::mouseClick(checkBus, Qt::LeftButton);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(2, BusNodesModel::Name).data().toString(), QStringLiteral("PC adapter"));

    // Closed (its edits discarded), the next check opens a new window.
    {
        UnsavedAnswerer answerer(QMessageBox::Discard);
        QVERIFY(window->close());
        QCOMPARE(answerer.asked, 1);
    }
    QTRY_VERIFY(BusWindows().empty());
    QTest::mouseClick(checkBus, Qt::LeftButton);
    QCOMPARE(BusWindows().size(), std::size_t{1});
    QCOMPARE(BusWindows().front()->Model().rowCount(), 2);
    QVERIFY(!BusWindows().front()->testAttribute(Qt::WA_QuitOnClose));
    QVERIFY(BusWindows().front()->close());
    QTRY_VERIFY(BusWindows().empty());
    details.Unload();
}

// Closing the main window closes the bus window too, so that the program ends: at once without
// edits; with edits only after the question, whose Cancel keeps both windows open.
void BusWindowTest::theMainWindowsCloseClosesTheBusWindow_data() {
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("no edits") << false << int(QMessageBox::Cancel) << true;
    QTest::newRow("edits discarded") << true << int(QMessageBox::Discard) << true;
    QTest::newRow("edits kept") << true << int(QMessageBox::Cancel) << false;
}

void BusWindowTest::theMainWindowsCloseClosesTheBusWindow() {
    QFETCH(bool, edited);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    vq::ui::HelpMsg helpMsg(vq::app::kHelpMsgEventWiring);
    vq::ui::BitTimingDetails details(vq::app::kBitTimingDetailsEventWiring);
    vq::ui::Form1 form1(vq::app::kForm1EventWiring, helpMsg, details);
    form1.Show();
    QVERIFY(QTest::qWaitForWindowExposed(form1.Window()));
    const vq::engine::SearchInputs inputs{16, 500000};
    details.ShowProposal(vq::engine::ListProposals(inputs).front(), inputs, *form1.Window());
    QTest::mouseClick(details.Window()->findChild<QPushButton*>(QStringLiteral("CheckBus")),
                      Qt::LeftButton);
    QCOMPARE(BusWindows().size(), std::size_t{1});
    QPointer<BusWindow> window = BusWindows().front();
    if (edited) {
        QVERIFY(window->Model().setData(window->Model().index(0, BusNodesModel::Ppm),
                                        QStringLiteral("20")));
    }
    UnsavedAnswerer answerer(static_cast<QMessageBox::StandardButton>(answer));
    QCOMPARE(form1.Window()->close(), closes);
    QCOMPARE(answerer.asked, edited ? 1 : 0);
    QCOMPARE(form1.IsLoaded(), !closes);
    if (closes) {
        QTRY_VERIFY(window.isNull());
        QCOMPARE(details.Window() != nullptr && details.Window()->isVisible(), true);
    } else {
        QVERIFY(window->isVisible());
        QVERIFY(window->isWindowModified());
        QVERIFY(form1.Window()->isVisible());
        window->Edits().setClean();
        QVERIFY(form1.Window()->close());
        QTRY_VERIFY(window.isNull());
    }
    // What is left open does not keep the program running.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        QVERIFY2(!widget->isVisible() || !widget->testAttribute(Qt::WA_QuitOnClose),
                 qPrintable(widget->objectName()));
    }
    details.Unload();
}

// Tab leaves the table of nodes at once and goes on, forwards, to the verdicts, the pairs, each
// best setting and its Use button (those that are on); the arrow keys move between the cells.
void BusWindowTest::tabLeavesTheNodesAndReachesEveryUseButton() {
    BusWindow window;
    QCOMPARE(OpenIn(window, kBusFiles + QStringLiteral("/bus.toml")), kOpened);
    BusNodesModel& model = window.Model();
    QVERIFY(model.AddRowLike(0));
    QVERIFY(model.setData(model.index(model.rowCount() - 1, BusNodesModel::Timing),
                          QStringLiteral("brp=1 tseg1=13 tseg2=3 sjw=1")));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* nodes = window.findChild<QTableView*>(QStringLiteral("Nodes"));
    nodes->setFocus();
    nodes->setCurrentIndex(model.index(0, 0));
    QTest::keyClick(nodes, Qt::Key_Right);
    QCOMPARE(nodes->currentIndex(), model.index(0, 1));
    QTest::keyClick(nodes, Qt::Key_Down);
    QCOMPARE(nodes->currentIndex(), model.index(1, 1));
    QStringList reached;
    for (int step = 0; step < 40; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused != nullptr);
        if (focused == nodes) {
            break;
        }
        reached << focused->objectName();
    }
    // The gateway's button is off (its setting is the best already): Tab passes it by.
    const QStringList expected{QStringLiteral("AddNode"),  QStringLiteral("RemoveNode"),
                               QStringLiteral("Undo"),     QStringLiteral("PasteIp"),
                               QStringLiteral("OpenIp"),   QStringLiteral("Verdicts"),
                               QStringLiteral("Pairs"),    QStringLiteral("BestSetting0"),
                               QStringLiteral("UseBest1"), QStringLiteral("BestSetting1")};
    QCOMPARE(reached.mid(0, expected.size()), expected);
}

void BusWindowTest::everyControlHasAnAccessibleName() {
    BusWindow window;
    window.show();
    const QList<QWidget*> controls = window.findChildren<QWidget*>();
    int named = 0;
    for (QWidget* control : controls) {
        // Controls that take the focus and carry a name of their own are checked. Names starting
        // with "qt_" belong to parts that Qt creates inside its widgets.
        if (control->focusPolicy() != Qt::NoFocus && !control->objectName().isEmpty() &&
            !control->objectName().startsWith(QLatin1String("qt_"))) {
            QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
            ++named;
        }
    }
    // Without this bound the loop would also pass if the object names were lost and no control was
    // checked.
    QVERIFY(named >= 12);
    auto* picture = window.findChild<vq::ui::BusPicture*>(QStringLiteral("Picture"));
    QVERIFY2(picture != nullptr, "Picture");
    QVERIFY(!picture->accessibleName().isEmpty());
    QVERIFY(!picture->accessibleDescription().isEmpty());
}

// Creates the QApplication before the test object, so initTestCase already finds one.
QTEST_MAIN(BusWindowTest)
#include "bus_window_test.moc"
