// The bus window: its table model (add, remove, edit, refused edits with their reasons, the
// verdicts' order), the bus file opened and saved again unchanged, read off the GUI thread and
// only from a regular file, a failed save that leaves the file on disk as it was, a long refusal
// that keeps the window's width, nodes whose controller only their ip -details file gives, the
// best setting taken, and the window opened from the details
// window with that setting as its first node.
#include "app/application.h"
#include "engine/controllers/controller_table.h"
#include "engine/search/bit_timing.h"
#include "engine/search/result_texts.h"
#include "engine/words/bus_texts.h"
#include "files/bus_file.h"
#include "ui/bus_window/bus_window.h"

#include "full_disk.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <memory>
#include <optional>

using vq::ui::BusNodesModel;
using vq::ui::BusWindow;

namespace {

const QString kBusFiles = QStringLiteral(VQ_BUS_FILES_DIR);

// Every row's shown texts, for comparing two models.
QStringList Contents(const BusNodesModel& model) {
    QStringList texts{QString::number(model.NominalRate()), QString::number(model.Length())};
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < BusNodesModel::ColumnCount; ++column) {
            texts << model.index(row, column).data().toString();
        }
    }
    return texts;
}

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
    void nodesWithoutPpmOrDelayAreWarnedOfAndSavedWithout();
    void checkABusFromTheDetailsWindow();
    void everyControlHasAnAccessibleName();
};

void BusWindowTest::addRemoveAndEditRows() {
    BusNodesModel model;
    QSignalSpy refused(&model, &BusNodesModel::EditRefused);
    QVERIFY(model.AddRowLike(-1));
    QVERIFY(model.AddRowLike(0));
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(0, BusNodesModel::Name).data().toString(), QStringLiteral("node 1"));
    QCOMPARE(model.index(1, BusNodesModel::Name).data().toString(), QStringLiteral("node 2"));
    QCOMPARE(model.index(0, BusNodesModel::Timing).data().toString(), QStringLiteral("btr=1C40"));

    QVERIFY(model.setData(model.index(1, BusNodesModel::Name), QStringLiteral(" adapter ")));
    QVERIFY(model.setData(model.index(1, BusNodesModel::Controller), QStringLiteral("sja1000")));
    // The quanta stay; the form follows the new controller's register.
    QCOMPARE(model.index(1, BusNodesModel::Timing).data().toString(),
             QStringLiteral("btr0=40 btr1=1C"));
    QVERIFY(model.setData(model.index(1, BusNodesModel::ClockMHz), QStringLiteral("8")));
    QVERIFY(model.setData(model.index(1, BusNodesModel::Timing),
                          QStringLiteral("tq_ns=125 prop_seg=6 phase_seg1=7 phase_seg2=2 sjw=1")));
    QVERIFY(model.setData(model.index(1, BusNodesModel::Ppm), QStringLiteral("100")));
    QVERIFY(model.setData(model.index(1, BusNodesModel::DelayNs), QStringLiteral("150.5")));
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
    QCOMPARE(model.Rows()[1].node.delay_ps, 150500);
    QVERIFY(model.Report().ok);
    QCOMPARE(model.Report().pairs.size(), std::size_t{1});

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
    const std::vector<std::string> texts = vq::ui::VerdictTexts(model.Bus(), report);
    QCOMPARE(texts.front(), std::string("The bus fails."));
    QVERIFY(!report.ok);
    const auto failing = std::ranges::find_if(report.nodes, [](const auto& n) { return !n.ok; });
    QVERIFY(failing != report.nodes.end());
    QVERIFY(texts[1].starts_with("Fails: "));
    // The pairs follow the failures and warnings, the smallest slack first, a pair with a failing
    // node (no slack) before all.
    const auto firstPair = std::ranges::find_if(texts, [](const std::string& text) {
        return text.find(" - ") != std::string::npos &&
               text.find(": rate difference") != std::string::npos;
    });
    QVERIFY(firstPair != texts.end());
    for (std::size_t i = 0; i < report.pairs.size(); ++i) {
        QCOMPARE(
            *(firstPair + static_cast<long>(i)),
            vq::engine::PairText(model.Bus(), report.pairs[i], vq::engine::TextSurface::Window));
        if (i > 0 && report.pairs[i - 1].slack_ppm && report.pairs[i].slack_ppm) {
            QVERIFY(*report.pairs[i - 1].slack_ppm <= *report.pairs[i].slack_ppm);
        }
        if (i > 0 && !report.pairs[i].slack_ppm) {
            QVERIFY(!report.pairs[i - 1].slack_ppm);
        }
    }
    QVERIFY(!report.pairs.front().slack_ppm);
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
    const std::vector<std::string> texts = vq::ui::VerdictTexts(model.Bus(), model.Report());
    QCOMPARE(texts[0], std::string("The bus fails."));
    QCOMPARE(texts[1], std::string("Fails: sensor: sjw of 3 is not below the mcp251x's phase "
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
    QCOMPARE(window.windowTitle(), QStringLiteral("Bus check - bus.toml"));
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
    QCOMPARE(window.windowTitle(), QStringLiteral("Bus check - bus.toml"));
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
    QCOMPARE(window.windowTitle(), QStringLiteral("Bus check - bus.toml"));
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
    QCOMPARE(window.windowTitle(), QStringLiteral("Bus check - bus.toml"));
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
    QCOMPARE(vq::ui::VerdictTexts(model.Bus(), model.Report()),
             vq::ui::VerdictTexts(read.bus, vq::engine::CheckBus(read.bus)));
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

void BusWindowTest::useBestSettingTakesItIntoTheTable() {
    BusWindow window;
    QCOMPARE(OpenIn(window, kBusFiles + QStringLiteral("/bus.toml")), kOpened);
    BusNodesModel& model = window.Model();
    auto* use = window.findChild<QPushButton*>(QStringLiteral("UseBest"));
    QVERIFY2(use != nullptr, "UseBest");
    auto* note = window.findChild<QLabel*>(QStringLiteral("UseBestNote"));
    QVERIFY2(note != nullptr, "UseBestNote");
    auto* list = window.findChild<QListWidget*>(QStringLiteral("BestSettings"));
    QVERIFY2(list != nullptr, "BestSettings");
    const QString already = QStringLiteral("already the best setting for this bus");
    // The gateway's 1C40 is its best already: the button is off and says why.
    QVERIFY(!use->isEnabled());
    QCOMPARE(note->text(), already);
    QCOMPARE(use->toolTip(), already);
    QCOMPARE(list->item(0)->text(),
             QStringLiteral("gateway: BTR=1C40 is already the best setting for this bus "
                            "(smallest slack 6,150\u00A0ppm)"));
    // A poor setting for the gateway: 17 quanta, 470588 Bd on a bus of 500 kBd.
    QVERIFY(model.setData(model.index(0, BusNodesModel::Timing),
                          QStringLiteral("brp=1 tseg1=13 tseg2=3 sjw=1")));
    const auto best = model.Report().nodes[0].best;
    QVERIFY(best.has_value());
    QVERIFY(best->gain_ppm && best->gain_ppm->num() > 0);
    QVERIFY(use->isEnabled());
    QVERIFY(note->text().isEmpty());
    QTest::mouseClick(use, Qt::LeftButton);
    QCOMPARE(model.Rows()[0].node.timing, best->timing);
    QCOMPARE(
        model.index(0, BusNodesModel::Timing).data().toString(),
        QStringLiteral("btr=%1").arg(QString::fromStdString(vq::engine::HexFormat(best->BTR, 4))));
    QVERIFY(*model.Report().nodes[0].best->gain_ppm == vq::engine::Ratio(0));
    QVERIFY(model.Report().nodes[0].best->current);
    QVERIFY(!use->isEnabled());
    QCOMPARE(note->text(), already);
    QVERIFY(ShowAndShoot(window, "bus_window_best_setting.png"));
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
    auto* verdicts = window.findChild<QListWidget*>(QStringLiteral("Verdicts"));
    QVERIFY2(verdicts != nullptr, "Verdicts");
    QStringList texts;
    for (int row = 0; row < verdicts->count(); ++row) {
        texts << verdicts->item(row)->text();
    }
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

void BusWindowTest::checkABusFromTheDetailsWindow() {
    vq::ui::BitTimingDetails details(vq::app::kBitTimingDetailsEventWiring);
    const vq::engine::SearchInputs inputs{16, 500000};
    const std::vector<vq::engine::Proposal> proposals = vq::engine::ListProposals(inputs);
    QVERIFY(!proposals.empty());
    QWidget mainWindow;
    mainWindow.resize(715, 388);
    details.ShowProposal(proposals.front(), inputs, mainWindow);
    auto* checkBus = details.Window()->findChild<QPushButton*>(QStringLiteral("CheckBus"));
    QVERIFY2(checkBus != nullptr, "CheckBus");
    QCOMPARE(checkBus->accessibleName(),
             QStringLiteral("Check a bus with this setting as its first node"));
    QTest::mouseClick(checkBus, Qt::LeftButton);
    BusWindow* window = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<BusWindow*>(widget);
            found != nullptr && found->isVisible()) {
            window = found;
        }
    }
    QVERIFY2(window != nullptr, "no bus window opened");
    const BusNodesModel& model = window->Model();
    QCOMPARE(model.NominalRate(), 500000);
    QCOMPARE(model.rowCount(), 1);
    const vq::engine::BusNode& node = model.Rows()[0].node;
    QCOMPARE(node.controller, &vq::engine::kVq824tLimits);
    QCOMPARE(node.clock_hz, 16000000);
    QCOMPARE(node.timing.brp, details.details()->timing.prescaler);
    QCOMPARE(node.timing.tseg1_tq, details.details()->timing.tseg1_tq());
    QCOMPARE(node.timing.tseg2_tq, details.details()->timing.phase_seg2_tq);
    QCOMPARE(node.timing.sjw_tq, details.details()->timing.sjw_tq);
    window->close();
    details.Unload();
}

void BusWindowTest::everyControlHasAnAccessibleName() {
    BusWindow window;
    window.show();
    const QList<QWidget*> controls = window.findChildren<QWidget*>();
    int named = 0;
    for (QWidget* control : controls) {
        if (control->focusPolicy() != Qt::NoFocus && !control->objectName().isEmpty() &&
            !control->objectName().startsWith(QLatin1String("qt_"))) {
            QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
            ++named;
        }
    }
    QVERIFY(named >= 12);
    auto* picture = window.findChild<vq::ui::BusPicture*>(QStringLiteral("Picture"));
    QVERIFY2(picture != nullptr, "Picture");
    QVERIFY(!picture->accessibleName().isEmpty());
    QVERIFY(!picture->accessibleDescription().isEmpty());
}

QTEST_MAIN(BusWindowTest)
#include "bus_window_test.moc"
