// The bus window: its table model (add, remove, edit, refused edits with their reasons, the
// verdicts' order), the bus file opened and saved again unchanged, the best setting taken, and
// the window opened from the details window with that setting as its first node.
#include "app/application.h"
#include "engine/bit_timing.h"
#include "engine/bus_texts.h"
#include "engine/result_texts.h"
#include "ui/bus_window/bus_window.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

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

} // namespace

class BusWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { vq::app::PrepareApplication(); }

    void addRemoveAndEditRows();
    void refusesABadEditWithItsReason_data();
    void refusesABadEditWithItsReason();
    void verdictsNameTheFailingNodeAndPutTheWorstPairFirst();
    void openSaveOpenGivesTheSameBusAndSaveAgainTheSameBytes();
    void aBadFileIsReportedWithFileLineAndKeyAndChangesNothing();
    void aNodeFromIpDetailsJson();
    void useBestSettingTakesItIntoTheTable();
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
    QTest::newRow("unknown controller")
        << int(BusNodesModel::Controller) << "m_can"
        << "Not taken: the controller of node \"gateway\" cannot be \"m_can\": not a controller "
           "this program knows.";
    QTest::newRow("controller whose limits the timing breaks")
        << int(BusNodesModel::Controller) << "at91"
        << "Not taken: the controller of node \"gateway\" cannot be the at91: its brp of 1 is "
           "outside the at91's 2 to 128; change the timing first.";
    QTest::newRow("clock not a number")
        << int(BusNodesModel::ClockMHz) << "16MHz"
        << "Not taken: the clock (mhz) of node \"gateway\" must be a number of MHz above 0 up to "
           "20 (the VQ824T's CAN module), to whole Hz (such as 16 or 7.3728).";
    QTest::newRow("clock finer than 1 Hz")
        << int(BusNodesModel::ClockMHz) << "16.0000001"
        << "Not taken: the clock (mhz) of node \"gateway\" must be a number of MHz above 0 up to "
           "20 (the VQ824T's CAN module), to whole Hz (such as 16 or 7.3728).";
    QTest::newRow("clock beyond the VQ824T's CAN module")
        << int(BusNodesModel::ClockMHz) << "20.5"
        << "Not taken: the clock (mhz) of node \"gateway\" must be a number of MHz above 0 up to "
           "20 (the VQ824T's CAN module), to whole Hz (such as 16 or 7.3728).";
    QTest::newRow("clock of 0")
        << int(BusNodesModel::ClockMHz) << "0"
        << "Not taken: the clock (mhz) of node \"gateway\" must be a number of MHz above 0 up to "
           "20 (the VQ824T's CAN module), to whole Hz (such as 16 or 7.3728).";
    QTest::newRow("timing of another controller's register")
        << int(BusNodesModel::Timing) << "btr0=00 btr1=1C"
        << "Not taken: the timing of node \"gateway\" is refused: btr0 is a register of the "
           "sja1000, not of the VQ824T.";
    QTest::newRow("timing outside the limits")
        << int(BusNodesModel::Timing) << "brp=1 tseg1=17 tseg2=2 sjw=1"
        << "Not taken: the timing of node \"gateway\" is refused: tseg1 tseg1 of 17 is outside "
           "the VQ824T's 2 to 16.";
    QTest::newRow("negative ppm")
        << int(BusNodesModel::Ppm) << "-5"
        << "Not taken: the oscillator (ppm) of node \"gateway\" must be a whole number of ppm "
           "from 0 to 1000000.";
    QTest::newRow("delay to 4 decimals")
        << int(BusNodesModel::DelayNs) << "1.0005"
        << "Not taken: the delay (ns) of node \"gateway\" must be a number of ns from 0 to "
           "1000000, to 3 decimals at most.";
}

// A bad edit leaves the row as it was and says why; nothing else changes.
void BusWindowTest::refusesABadEditWithItsReason() {
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, reason);
    BusWindow window;
    QVERIFY(window.OpenFile(kBusFiles + QStringLiteral("/bus.toml")));
    BusNodesModel& model = window.Model();
    const QStringList before = Contents(model);
    QSignalSpy refused(&model, &BusNodesModel::EditRefused);
    QSignalSpy changed(&model, &BusNodesModel::dataChanged);
    QVERIFY(!model.setData(model.index(0, column), text));
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.at(0).at(0).toString(), reason);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(Contents(model), before);
    // The window shows the reason until the next edit is taken.
    auto* message = window.findChild<QLabel*>(QStringLiteral("Message"));
    QVERIFY2(message != nullptr, "Message");
    QCOMPARE(message->text(), reason);
    QVERIFY(model.setData(model.index(0, BusNodesModel::Ppm), QStringLiteral("50")));
    QVERIFY(message->text().isEmpty());
}

void BusWindowTest::verdictsNameTheFailingNodeAndPutTheWorstPairFirst() {
    BusWindow window;
    QVERIFY(window.OpenFile(kBusFiles + QStringLiteral("/bus.toml")));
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
        QCOMPARE(*(firstPair + static_cast<long>(i)),
                 vq::engine::PairText(model.Bus(), report.pairs[i]));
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

void BusWindowTest::openSaveOpenGivesTheSameBusAndSaveAgainTheSameBytes() {
    QTemporaryDir folder;
    BusWindow window;
    QVERIFY(window.OpenFile(kBusFiles + QStringLiteral("/bus.toml")));
    QCOMPARE(window.Model().rowCount(), 6);
    QCOMPARE(window.windowTitle(), QStringLiteral("Bus check - bus.toml"));
    const QStringList opened = Contents(window.Model());
    const QString first = folder.filePath(QStringLiteral("first.toml"));
    const QString second = folder.filePath(QStringLiteral("second.toml"));
    QVERIFY(window.SaveFile(first));

    BusWindow again;
    QVERIFY(again.OpenFile(first));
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
    QVERIFY(window.OpenFile(kBusFiles + QStringLiteral("/bus.toml")));
    const QStringList before = Contents(window.Model());
    QVERIFY(!window.OpenFile(bad));
    QVERIFY(!window.OpenFile(folder.filePath(QStringLiteral("missing.toml"))));
    QVERIFY(!window.SaveFile(folder.filePath(QStringLiteral("no folder/bus.toml"))));
    QCOMPARE(reported.size(), 3);
    QCOMPARE(reported[0], QStringLiteral("The bus file was not opened.\n%1:6: btr0: must be a "
                                         "register value in hexadecimal such as \"1C\" or "
                                         "\"0x1C\".")
                              .arg(bad));
    QVERIFY(reported[1].contains(
        QStringLiteral("missing.toml: (file): cannot be read: No such file or directory.")));
    QVERIFY(reported[2].startsWith(QStringLiteral("The bus file was not saved.")));
    QCOMPARE(Contents(window.Model()), before);
    QCOMPARE(window.windowTitle(), QStringLiteral("Bus check - bus.toml"));
}

void BusWindowTest::aNodeFromIpDetailsJson() {
    BusWindow window;
    QStringList reported;
    window.SetErrorReporter([&](const QString& message) { reported << message; });
    QVERIFY(window.OpenFile(kBusFiles + QStringLiteral("/bus.toml")));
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

void BusWindowTest::useBestSettingTakesItIntoTheTable() {
    BusWindow window;
    QVERIFY(window.OpenFile(kBusFiles + QStringLiteral("/bus.toml")));
    BusNodesModel& model = window.Model();
    // A poor setting for the gateway: 17 quanta, 470588 Bd on a bus of 500 kBd.
    QVERIFY(model.setData(model.index(0, BusNodesModel::Timing),
                          QStringLiteral("brp=1 tseg1=13 tseg2=3 sjw=1")));
    const auto best = model.Report().nodes[0].best;
    QVERIFY(best.has_value());
    QVERIFY(best->gain_ppm && best->gain_ppm->num() > 0);
    auto* use = window.findChild<QPushButton*>(QStringLiteral("UseBest"));
    QVERIFY2(use != nullptr, "UseBest");
    QTest::mouseClick(use, Qt::LeftButton);
    QCOMPARE(model.Rows()[0].node.timing, best->timing);
    QCOMPARE(
        model.index(0, BusNodesModel::Timing).data().toString(),
        QStringLiteral("btr=%1").arg(QString::fromStdString(vq::engine::HexFormat(best->BTR, 4))));
    QVERIFY(*model.Report().nodes[0].best->gain_ppm == vq::engine::Ratio(0));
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
