// The "Bit timing details" window, opened from the main window's list as a user does: double
// click or Enter on a line, then the bus inputs, the SJW and the copy buttons.
#include "app/application.h"
#include "engine/analysis/bit_analysis.h"
#include "engine/analysis/host_match.h"
#include "engine/controllers/controller_table.h"
#include "engine/words/details_texts.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QtTest>

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTimer>

#include <memory>
#include <optional>

using vq::ui::BitTimingDetails;
using vq::ui::Form1;

class DetailsWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test; init() and cleanup() surround every test
    // function and every data row.
    void initTestCase() { vq::app::PrepareApplication(); }
    void init();
    void cleanup();

    void doubleClickOrEnterShowsThatLine();
    void selectingALineAloneOpensNothing();
    void messageLinesOpenNothing();
    void closesAtTheNextCalculateAndAtAFailedCheck();
    void usesTheInputsOfTheRunThatFilledTheList();
    void busInputsAndSjwDriveTheFiguresAtOnce();
    void aBusTooLongForTheSettingIsSaidAndNothingCanBeCopied();
    void aMarginAtOrBelowZeroIsFlagged();
    void theLongestBusIsSaidUnderTheTolerance();
    void theRoomBesideAStandardNodeIsSaid();
    void copyAndCopyAsC();
    void everySentenceFitsItsLabel_data();
    void everySentenceFitsItsLabel();
    void matchesAPcAdapterAndCopiesItsSettings();
    void matchesTheAdapterOfItsOwnIpDetails();
    void escapeClosesTheWindow();
    void everyControlHasAnAccessibleNameAndThePictureADescription();
    void screenReadersReadEverySentenceAsItChanges();
    void thePictureIsDrawnSharpAndReadableUnderADarkPalette();
    void theProgramEndsWhenTheMainWindowClosesWithTheDetailsOpen();

private:
    QWindow* mainWindow() const { return form_->Window()->windowHandle(); }
    template <class T> T* mainControl(const char* name) const {
        return form_->Window()->findChild<T*>(QString::fromLatin1(name));
    }
    template <class T> T* detailsControl(const char* name) const {
        return details_->Window()->findChild<T*>(QString::fromLatin1(name));
    }
    QListWidget* list() const { return mainControl<QListWidget>("List1"); }
    void calculate(const char* cpuFreq, const char* baudrate);
    void typeIntoBox(const char* name, const char* text);
    void doubleClickLine(int row);
    void enterOnLine(int row);
    int rowOf(const QString& btr) const;
    // The sentences of the figures, one per line, each no-break space read as a space.
    QString figures() const;
    QString registerText() const { return detailsControl<QLabel>("Register")->text(); }
    // Each sentence as a screen reader reads it, by its caption: every label whose accessible
    // name is not its own text. Fails where the name or the description is not what is shown.
    QMap<QString, QString> spokenSentences() const;

    // The order matters: members are destroyed from the last to the first, so form_ goes before
    // the two objects it was given by reference.
    std::unique_ptr<vq::ui::HelpMsg> helpMsg_;
    std::unique_ptr<BitTimingDetails> details_;
    std::unique_ptr<Form1> form_;
    // Filled by the reporters set in init() and checked in cleanup().
    QStringList reportedErrors_;
};

void DetailsWindowTest::init() {
    reportedErrors_.clear();
    // The help and details objects come first, since the constructor of Form1 takes references to
    // them.
    helpMsg_ = std::make_unique<vq::ui::HelpMsg>(vq::app::kHelpMsgEventWiring);
    details_ = std::make_unique<BitTimingDetails>(vq::app::kBitTimingDetailsEventWiring);
    form_ = std::make_unique<Form1>(vq::app::kForm1EventWiring, *helpMsg_, *details_);
    // Errors met while a window handles an event arrive here instead of at the test, so they are
    // collected and judged at the end.
    form_->SetErrorReporter([this](const QString& message) { reportedErrors_ << message; });
    details_->SetErrorReporter([this](const QString& message) { reportedErrors_ << message; });
    form_->Show();
    // Simulated typing depends on focus, and a control gets that only in an active window.
    QVERIFY(QTest::qWaitForWindowActive(form_->Window()));
}

void DetailsWindowTest::cleanup() {
    QVERIFY2(reportedErrors_.isEmpty(), qPrintable(reportedErrors_.join(QLatin1Char('\n'))));
    // The form goes first, because it refers to the details object.
    form_.reset();
    details_.reset();
}

QString DetailsWindowTest::figures() const {
    QStringList lines;
    for (const char* name : {"RateText", "SamplePointText", "QuantaText", "PropagationText",
                             "ToleranceText", "ReferenceText"}) {
        lines << detailsControl<QLabel>(name)->text().replace(QChar(0x00A0), QLatin1Char(' '));
    }
    return lines.join(QLatin1Char('\n'));
}

QMap<QString, QString> DetailsWindowTest::spokenSentences() const {
    QMap<QString, QString> spoken;
    for (QLabel* label : details_->Window()->findChildren<QLabel*>()) {
        if (label->accessibleName().isEmpty() || label->accessibleName() == label->text()) {
            continue;
        }
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(label);
        const QString name = reader->text(QAccessible::Name);
        const QString description = reader->text(QAccessible::Description);
        // The ip link command is shown with no-break hyphens and read with its own.
        const QString shown = label->text().replace(QChar(0x2011), QLatin1Char('-'));
        if (name != label->accessibleName() || description != shown) {
            QTest::qFail(qPrintable(label->objectName() + QStringLiteral(" is read as \"") + name +
                                    QStringLiteral(": ") + description +
                                    QStringLiteral("\" but shows \"") + shown + QLatin1Char('"')),
                         __FILE__, __LINE__);
            return {};
        }
        spoken.insert(name, QString(description).replace(QChar(0x00A0), QLatin1Char(' ')));
    }
    return spoken;
}

// A failed QVERIFY in a helper like this returns from the helper alone. The test is marked as
// failed, but its caller carries on with the next step.
void DetailsWindowTest::typeIntoBox(const char* name, const char* text) {
    auto* box = mainControl<QLineEdit>(name);
    // The details window may be in front when a test types again, so the main window is brought
    // back first.
    form_->Window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_->Window()));
    box->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(box->hasFocus());
    // With the old text selected, the typed characters replace it.
    box->selectAll();
    QTest::keyClicks(box, QString::fromLatin1(text));
}

// Types both inputs as a user does and presses Enter three times: the list fills.
void DetailsWindowTest::calculate(const char* cpuFreq, const char* baudrate) {
    typeIntoBox("CpuFreq", cpuFreq);
    // Enter goes to the window and not to a box, so it acts on the control that has the focus at
    // that moment.
    QTest::keyClick(mainWindow(), Qt::Key_Return);
    // Nothing is selected here, unlike in typeIntoBox(): the digits replace an old text only if
    // the Enter before left it selected.
    QTest::keyClicks(mainControl<QLineEdit>("Baudrate"), QString::fromLatin1(baudrate));
    QTest::keyClick(mainWindow(), Qt::Key_Return);
    QTest::keyClick(mainWindow(), Qt::Key_Return);
}

// The row has to be in view, since the events are aimed at the centre of its rectangle. They go to
// the viewport because visualItemRect() gives viewport coordinates and the viewport receives the
// mouse. A single click comes first, as in a real double click.
void DetailsWindowTest::doubleClickLine(int row) {
    const QRect line = list()->visualItemRect(list()->item(row));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, line.center());
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, line.center());
}

void DetailsWindowTest::enterOnLine(int row) {
    // After an earlier line was opened, the details window may hold the focus; the key would then
    // miss the list.
    form_->Window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_->Window()));
    list()->setFocus(Qt::TabFocusReason);
    list()->setCurrentRow(row);
    QTest::keyClick(list(), Qt::Key_Return);
}

int DetailsWindowTest::rowOf(const QString& btr) const {
    for (int row = 0; row < list()->count(); ++row) {
        // The blank after the value makes the match end there, so a shorter value cannot match the
        // start of a longer one.
        if (list()->item(row)->text().contains(QStringLiteral("BTR=") + btr + QLatin1Char(' '))) {
            return row;
        }
    }
    // Callers must check for -1, as item(-1) is null.
    return -1;
}

void DetailsWindowTest::doubleClickOrEnterShowsThatLine() {
    calculate("16", "500000");
    QCOMPARE(list()->count(), 11);

    doubleClickLine(0);
    QVERIFY(details_->IsLoaded());
    QTRY_VERIFY(details_->Window()->isVisible());
    QCOMPARE(details_->Window()->windowTitle(), QStringLiteral("Bit timing details"));
    QVERIFY(!details_->Window()->isModal());
    QCOMPARE(details_->details()->proposal.BTR, 0x7600);
    QCOMPARE(registerText(), QStringLiteral("0x76C0")); // SJW 4, the largest 7600 allows
    QWidget* const firstWindow = details_->Window();

    enterOnLine(6);
    QCOMPARE(details_->Window(), firstWindow); // one window at a time
    QCOMPARE(details_->details()->proposal.BTR, 0x1C00);
    QCOMPARE(detailsControl<QSpinBox>("Sjw")->value(), 2);
    QCOMPARE(registerText(), QStringLiteral("0x1C40"));
    QCOMPARE(figures(),
             QStringLiteral("Real rate 500000 Bd: exactly the wanted 500000 Bd.\n"
                            "Sample point 87.50 % of the bit, after 14 of 16 quanta, as the list's "
                            "SP=87.50.\n"
                            "16 quanta per bit, each 125 ns.\n"
                            "No propagation delay given: the tolerance below is an upper bound for "
                            "a real bus.\n"
                            "At SJW 2 the oscillators may be \u00B10.49 % off; the rate is exact: "
                            "a margin of 0.49 %.\n"
                            "Beside a standard 500000 Bd node (16 quanta, sample point 87.50 %, "
                            "SJW 1) the two oscillators may together be 6,250 ppm off."));
}

void DetailsWindowTest::selectingALineAloneOpensNothing() {
    calculate("16", "500000");
    const QRect line = list()->visualItemRect(list()->item(3));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, line.center());
    QCOMPARE(list()->currentRow(), 3);
    // Moving by keyboard changes the current line too, and that must open nothing either.
    QTest::keyClick(list(), Qt::Key_Down);
    QCOMPARE(list()->currentRow(), 4);
    QVERIFY(!details_->IsLoaded());

    // A double click below the last line is on no line.
    const QPoint below = list()->visualItemRect(list()->item(10)).bottomLeft() + QPoint(5, 20);
    // Makes sure the point lies in the empty part of the list; outside the viewport the click
    // would prove nothing.
    QVERIFY(list()->viewport()->rect().contains(below));
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, below);
    QVERIFY(!details_->IsLoaded());
}

void DetailsWindowTest::messageLinesOpenNothing() {
    // A quantum lasts 125 ns at 16 MHz and so 2000 ns at 1 MHz, longer than the whole bit of 1000
    // ns.
    calculate("1", "1000000");
    QCOMPARE(list()->item(0)->text(), QStringLiteral("Baudrate unreachable"));
    doubleClickLine(0);
    enterOnLine(0);
    QVERIFY(!details_->IsLoaded());

    typeIntoBox("CpuFreq", "21");
    // Leaving the box runs the input check, whose message then takes the place of the lines.
    QTest::keyClick(mainWindow(), Qt::Key_Tab);
    QCOMPARE(list()->item(0)->text(), QStringLiteral("Freq. must be in range ]0;20]"));
    doubleClickLine(0);
    QVERIFY(!details_->IsLoaded());
}

void DetailsWindowTest::closesAtTheNextCalculateAndAtAFailedCheck() {
    calculate("16", "500000");
    doubleClickLine(0);
    QVERIFY(details_->IsLoaded());
    // The inputs are unchanged, so the list fills with the same lines again; the old window must
    // close all the same.
    mainControl<QPushButton>("Calculate")->click();
    QVERIFY(!details_->IsLoaded());

    doubleClickLine(1);
    QVERIFY(details_->IsLoaded());
    // A rate of 0 fails the check as soon as Tab leaves the box.
    typeIntoBox("Baudrate", "0");
    QTest::keyClick(mainWindow(), Qt::Key_Tab);
    QVERIFY(!details_->IsLoaded());
}

void DetailsWindowTest::usesTheInputsOfTheRunThatFilledTheList() {
    calculate("16", "500000");
    // A passed check stores 20 MHz but leaves the 16 MHz lines in the list.
    typeIntoBox("CpuFreq", "20");
    QTest::keyClick(mainWindow(), Qt::Key_Tab);
    // Shows that the new frequency was stored, so the checks below really tell the two frequencies
    // apart.
    QCOMPARE(form_->cpuFreqValue(), 20.0);
    doubleClickLine(0);
    QCOMPARE(details_->details()->proposal.BTR, 0x7600);
    // At 20 MHz the quantum would last 100 ns; 125 ns belongs to the 16 MHz of the run.
    QCOMPARE(details_->details()->figures.tq_ns, 125.0);
}

void DetailsWindowTest::busInputsAndSjwDriveTheFiguresAtOnce() {
    calculate("16", "500000");
    doubleClickLine(0); // 7600: 1 + 7 + 8 quanta of 125 ns
    auto* busLength = detailsControl<QSpinBox>("BusLength");
    auto* nodeDelay = detailsControl<QSpinBox>("NodeDelay");
    auto* sjw = detailsControl<QSpinBox>("Sjw");
    QCOMPARE(sjw->maximum(), 4);

    // 2 * (40 m * 5 ns/m + 25 ns) = 450 ns: 4 quanta, leaving phase 1 with 3 and SJW at most 3.
    busLength->setValue(40);
    nodeDelay->setValue(25);
    QCOMPARE(details_->details()->t_prop_ns, 450.0);
    QCOMPARE(details_->details()->timing.prop_seg_tq, 4);
    QCOMPARE(sjw->maximum(), 3);
    QCOMPARE(sjw->value(), 3);
    QCOMPARE(sjw->text(), QStringLiteral("3 quanta"));
    // SJW 3 is stored as 2 << 6 = 0x80.
    QCOMPARE(registerText(), QStringLiteral("0x7680"));
    QVERIFY(figures().contains(QStringLiteral(
        "The round trip of 450 ns needs 4 quanta of time segment 1's 7, leaving 3 for phase "
        "segment 1.")));
    // Phase 1 has 3 quanta and phase 2 has 8, so the tolerance is 3 / (2 * (13 * 16 - 8)) = 3 /
    // 400 = 0.75 %.
    QVERIFY(figures().contains(QStringLiteral("At SJW 3 the oscillators may be \u00B10.75 % off")));

    // A shorter bus gives the SJW its room back; one the user chose stays.
    busLength->setValue(0);
    // The node delay of 25 ns is still set: 50 ns there and back take 1 quantum and leave 6 for
    // phase 1, enough for SJW 4. The value rises with its limit as long as the user has not picked
    // one.
    QCOMPARE(sjw->value(), 4);
    // From here on the SJW counts as chosen, and a change of the bus must not raise it again.
    sjw->setValue(1);
    QCOMPARE(sjw->text(), QStringLiteral("1 quantum"));
    QCOMPARE(registerText(), QStringLiteral("0x7600"));
    // With so small a jump width the other limit decides: 1 / (20 * 16) = 0.31 %.
    QVERIFY(figures().contains(QStringLiteral("At SJW 1 the oscillators may be \u00B10.31 % off")));
    busLength->setValue(40);
    QCOMPARE(sjw->value(), 1);

    // Another line keeps the bus and starts at its own largest SJW.
    enterOnLine(4); // 3A00: 11 + 4, phase 1 of 7 after 4 quanta of delay
    QCOMPARE(busLength->value(), 40);
    // The 1 chosen for the line before is not carried over.
    QCOMPARE(sjw->value(), 4);
    QCOMPARE(registerText(), QStringLiteral("0x3AC0"));
}

void DetailsWindowTest::aBusTooLongForTheSettingIsSaidAndNothingCanBeCopied() {
    calculate("16", "500000");
    doubleClickLine(0);
    // 2 * 100 m * 5 ns/m = 1000 ns: 8 quanta, more than 7600's time segment 1 of 7.
    detailsControl<QSpinBox>("BusLength")->setValue(100);
    QVERIFY(!details_->details()->usable());
    QVERIFY(!detailsControl<QSpinBox>("Sjw")->isEnabled());
    QCOMPARE(detailsControl<QSpinBox>("Sjw")->text(), QStringLiteral("1 quantum"));
    QVERIFY(!detailsControl<QPushButton>("Copy")->isEnabled());
    QVERIFY(!detailsControl<QPushButton>("CopyAsC")->isEnabled());
    QCOMPARE(registerText(), QStringLiteral("none"));
    QVERIFY(figures().contains(QStringLiteral("this setting cannot serve this bus")));

    detailsControl<QSpinBox>("BusLength")->setValue(10);
    QVERIFY(detailsControl<QPushButton>("Copy")->isEnabled());
    QCOMPARE(detailsControl<QSpinBox>("Sjw")->value(), 4);
}

void DetailsWindowTest::aMarginAtOrBelowZeroIsFlagged() {
    calculate("20", "400000");
    doubleClickLine(1); // 7201: 4.17 % fast, tolerance 3 / 296
    QVERIFY2(figures().endsWith(QStringLiteral(
                 "the rate is 4.17 % off, more than the 1.01 % it tolerates: no margin.\n"
                 "+4.17 % off: more than the 0.63 % that it and a standard 400000 Bd node can "
                 "absorb together, even with perfect oscillators.")),
             qPrintable(figures()));
}

// 4900 at 16 MHz / 500000 Bd keeps its margin while 1 quantum of its time segment 1 of 10 is
// left for phase segment 1: 9 quanta of 125 ns, 1125 ns; at 150 ns per node (562.5 - 150) / 5 =
// 82.5 m. The sentence follows the node delay, not the bus length or the SJW shown. The window
// lands in the folder VQ_SCREENSHOTS names, when it is set, for a look.
void DetailsWindowTest::theLongestBusIsSaidUnderTheTolerance() {
    calculate("16", "500000");
    doubleClickLine(3);
    QCOMPARE(registerText(), QStringLiteral("0x49C0"));
    auto* sentence = detailsControl<QLabel>("LongestBusText");
    const auto shown = [sentence] {
        return sentence->text().replace(QChar(0x00A0), QLatin1Char(' '));
    };
    const QString holds =
        QStringLiteral("At its largest SJW this setting holds a round trip of up to 1125 ns");
    QCOMPARE(shown(), holds + QStringLiteral("."));
    detailsControl<QSpinBox>("NodeDelay")->setValue(150);
    QCOMPARE(shown(), holds + QStringLiteral(": 82.5 m at 150 ns per node."));
    detailsControl<QSpinBox>("BusLength")->setValue(40);
    detailsControl<QSpinBox>("Sjw")->setValue(1);
    QCOMPARE(shown(), holds + QStringLiteral(": 82.5 m at 150 ns per node."));
    // Two nodes of 600 ns alone take 1200 ns.
    detailsControl<QSpinBox>("BusLength")->setValue(0);
    detailsControl<QSpinBox>("NodeDelay")->setValue(600);
    QCOMPARE(shown(),
             holds + QStringLiteral(": less than the 1200 ns of two nodes of 600 ns alone."));
    // The sentence stands right under the tolerance's.
    detailsControl<QSpinBox>("NodeDelay")->setValue(150);
    detailsControl<QSpinBox>("BusLength")->setValue(40);
    QCoreApplication::processEvents();
    const QLabel* tolerance = detailsControl<QLabel>("ToleranceText");
    QVERIFY(sentence->isVisible());
    QVERIFY(sentence->geometry().top() >= tolerance->geometry().bottom());
    QCOMPARE(sentence->x(), tolerance->x());
    if (const QByteArray folder = qgetenv("VQ_SCREENSHOTS"); !folder.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(folder));
        details_->Window()->grab().save(QString::fromLocal8Bit(folder) +
                                        QStringLiteral("/details_longest_bus.png"));
    }
}

// The room beside a standard node follows the bus as the tolerance does: at 13 MHz / 100000
// Bd, 4405 keeps a margin of 0.30 % but is 1.52 % off, more than a standard node leaves; 7600 at 16
// MHz / 500000 Bd over 20 m (200 ns, 2 quanta) at SJW 1 keeps the standard node's 1 / 320 on both
// sides.
void DetailsWindowTest::theRoomBesideAStandardNodeIsSaid() {
    calculate("13", "100000");
    enterOnLine(rowOf(QStringLiteral("4405")));
    QCOMPARE(detailsControl<QLabel>("ReferenceText")->text().replace(QChar(0x00A0), u' '),
             QStringLiteral("-1.52 % off: more than the 0.63 % that it and a standard 100000 Bd "
                            "node can absorb together, even with perfect oscillators."));
    calculate("16", "500000");
    enterOnLine(0);
    detailsControl<QSpinBox>("BusLength")->setValue(20);
    detailsControl<QSpinBox>("Sjw")->setValue(1);
    QCOMPARE(detailsControl<QLabel>("ReferenceText")->text().replace(QChar(0x00A0), u' '),
             QStringLiteral("Beside a standard 500000 Bd node (16 quanta, sample point 87.50 %, "
                            "SJW 1) the two oscillators may together be 6,250 ppm off."));
    detailsControl<QSpinBox>("BusLength")->setValue(80); // 800 ns takes all 7 quanta
    QCOMPARE(detailsControl<QLabel>("ReferenceText")->text().replace(QChar(0x00A0), u' '),
             QStringLiteral("Without a tolerance there is no room beside a standard 500000 Bd "
                            "node either."));
}

void DetailsWindowTest::copyAndCopyAsC() {
    calculate("16", "500000");
    doubleClickLine(0);
    detailsControl<QSpinBox>("Sjw")->setValue(2);
    detailsControl<QPushButton>("Copy")->click();
    // SJW 2 is stored as 1 << 6 = 0x40.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("0x7640"));

    detailsControl<QPushButton>("CopyAsC")->click();
    const QString c = QGuiApplication::clipboard()->text();
    QVERIFY2(c.contains(QStringLiteral("#define VQ824T_CAN_BTR 0x7640u\n")), qPrintable(c));
    QCOMPARE(details_->details()->timing.sjw_tq, 2);
    // The clipboard must hold the engine's text in full, made from the SJW now shown and not from
    // the one the window opened with.
    QCOMPARE(c, QString::fromStdString(vq::engine::CDefinitionText(*details_->details())));
}

void DetailsWindowTest::everySentenceFitsItsLabel_data() {
    QTest::addColumn<QByteArray>("cpuFreq");
    QTest::addColumn<QByteArray>("baudrate");
    QTest::addColumn<QString>("btr");
    QTest::addColumn<int>("busLength");
    QTest::addColumn<int>("sjw"); // 0: the largest
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("hostClock");
    // 7600 at 16 MHz: time segment 1 of 7 quanta of 125 ns.
    QTest::newRow("propagation below time segment 1")
        << QByteArray("16") << QByteArray("500000") << "7600" << 40 << 0 << "sja1000"
        << "8";
    QTest::newRow("propagation equal to time segment 1")
        << QByteArray("16") << QByteArray("500000") << "7600" << 80 << 0 << "mcp251x"
        << "8";
    QTest::newRow("propagation above time segment 1")
        << QByteArray("16") << QByteArray("500000") << "7600" << 100 << 0 << "bxcan"
        << "48";
    QTest::newRow("SJW 1") << QByteArray("16") << QByteArray("500000") << "7600" << 0 << 1
                           << "flexcan"
                           << "80";
    QTest::newRow("negative margin, no command within 1 %")
        << QByteArray("20") << QByteArray("400000") << "7201" << 0 << 0 << "sja1000"
        << "8";
    QTest::newRow("below the reference")
        << QByteArray("13") << QByteArray("100000") << "4405" << 0 << 0 << "sja1000"
        << "8";
    QTest::newRow("25 quanta") << QByteArray("20") << QByteArray("400000") << "7F00" << 20 << 0
                               << "hi311x"
                               << "24";
}

// Each sentence shows whole in its label, at the size the window opens with and at its smallest
// width, where the texts wrap into the most lines and the page scrolls.
void DetailsWindowTest::everySentenceFitsItsLabel() {
    QFETCH(QByteArray, cpuFreq);
    QFETCH(QByteArray, baudrate);
    QFETCH(QString, btr);
    QFETCH(int, busLength);
    QFETCH(int, sjw);
    QFETCH(QString, host);
    QFETCH(QString, hostClock);
    calculate(cpuFreq.constData(), baudrate.constData());
    const int row = rowOf(btr);
    QVERIFY2(row >= 0, qPrintable(btr));
    enterOnLine(row);
    detailsControl<QSpinBox>("BusLength")->setValue(busLength);
    if (sjw != 0) {
        detailsControl<QSpinBox>("Sjw")->setValue(sjw);
    }
    detailsControl<QComboBox>("HostController")->setCurrentText(host);
    detailsControl<QComboBox>("HostClock")->setCurrentText(hostClock);

    QWidget* window = details_->Window();
    QWidget* page = detailsControl<QScrollArea>("Page")->widget();
    for (const int width : {window->width(), window->minimumSizeHint().width()}) {
        window->resize(width, window->height());
        QCoreApplication::processEvents();
        QVERIFY2(page->height() >= page->heightForWidth(page->width()),
                 qPrintable(QString::number(width)));
        for (const char* name :
             {"RateText", "SamplePointText", "QuantaText", "PropagationText", "ToleranceText",
              "LongestBusText", "ReferenceText", "IpLink", "HostRegisters", "HostNetworkd",
              "HostPythonCan", "HostPcanBasic", "HostBudget"}) {
            auto* label = detailsControl<QLabel>(name);
            const QRect room = label->contentsRect();
            const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, room.width(), 10000),
                                                                   Qt::TextWordWrap, label->text());
            QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
                     qPrintable(QStringLiteral("%1 at a window width of %2: %3 needs %4x%5 in "
                                               "%6x%7")
                                    .arg(QLatin1String(name))
                                    .arg(width)
                                    .arg(label->text())
                                    .arg(needed.width())
                                    .arg(needed.height())
                                    .arg(room.width())
                                    .arg(room.height())));
        }
    }
}

// The SJA1000 at 8 MHz matched to 1C40 at 16 MHz / 500000 Bd, as `--host sja1000@8` matches it;
// the clock box takes only numbers of MHz above 0 up to 1000.
void DetailsWindowTest::matchesAPcAdapterAndCopiesItsSettings() {
    calculate("16", "500000");
    enterOnLine(6);
    QCOMPARE(registerText(), QStringLiteral("0x1C40"));
    auto* controller = detailsControl<QComboBox>("HostController");
    auto* clock = detailsControl<QComboBox>("HostClock");
    QCOMPARE(controller->findText(QStringLiteral("VQ824T")), -1);
    QCOMPARE(controller->currentText(), QStringLiteral("sja1000"));
    QCOMPARE(clock->currentText(), QStringLiteral("8"));

    const vq::engine::HostMatch match = vq::engine::MatchHost(
        *vq::engine::FindController("sja1000"), 8000000, {16000000, {1, 13, 2, 2}}, 500000);
    QCOMPARE(details_->ipLinkCommand(),
             QStringLiteral("ip link set can0 type can tq 125 prop-seg 6 phase-seg1 7 "
                            "phase-seg2 2 sjw 2"));
    QCOMPARE(details_->ipLinkCommand(), QString::fromStdString(*match.ip_link));
    QCOMPARE(detailsControl<QLabel>("HostRegisters")->text(), QStringLiteral("BTR0=40 BTR1=1C"));
    QCOMPARE(detailsControl<QLabel>("HostBudget")->text().replace(QChar(0x00A0), QLatin1Char(' ')),
             QStringLiteral("The two oscillators may together be 9,709 ppm off (the host's rate "
                            "is exact, its sample point 87.50 %)."));

    detailsControl<QPushButton>("CopyIpLink")->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(*match.ip_link));
    detailsControl<QPushButton>("CopyHostRegisters")->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("BTR0=40 BTR1=1C"));
    // The other tools' forms, each shown and copied whole as --host's records carry them.
    const struct {
        const char* label;
        const char* copy;
        QString shown;
        QString copied;
    } forms[] = {
        {"HostNetworkd", "CopyHostNetworkd", QString::fromStdString(*match.systemd_networkd),
         QStringLiteral("[CAN]\nTimeQuantaNSec=125\nPropagationSegment=6\nPhaseBufferSegment1=7\n"
                        "PhaseBufferSegment2=2\nSyncJumpWidth=2")},
        {"HostPythonCan", "CopyHostPythonCan", QString::fromStdString(*match.python_can),
         QStringLiteral("can.BitTiming(f_clock=8000000, brp=1, tseg1=13, tseg2=2, sjw=2)")},
        {"HostPcanBasic", "CopyHostPcanBasic", QStringLiteral("PCAN-Basic BTR0BTR1 0x401C"),
         QStringLiteral("0x401C")},
    };
    for (const auto& form : forms) {
        QCOMPARE(detailsControl<QLabel>(form.label)->text(), form.shown);
        detailsControl<QPushButton>(form.copy)->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), form.copied);
    }
    QCOMPARE(match.pcan_basic_btr0btr1, std::optional<std::uint16_t>(0x401C));

    // The clock box as a user types into it: letters are refused, 0 is no clock.
    clock->setFocus(Qt::TabFocusReason);
    clock->lineEdit()->selectAll();
    QTest::keyClicks(clock->lineEdit(), QStringLiteral("0x"));
    QCOMPARE(clock->currentText(), QStringLiteral("0"));
    QCOMPARE(detailsControl<QLabel>("IpLink")->text(), QStringLiteral("none"));
    QVERIFY(!detailsControl<QPushButton>("CopyIpLink")->isEnabled());
    QVERIFY(!detailsControl<QPushButton>("CopyHostRegisters")->isEnabled());
    for (const auto& form : forms) {
        QCOMPARE(detailsControl<QLabel>(form.label)->text(), QStringLiteral("none"));
        QVERIFY(!detailsControl<QPushButton>(form.copy)->isEnabled());
    }
    QTest::keyClicks(clock->lineEdit(), QStringLiteral("16"));
    QTest::keyClick(clock->lineEdit(), Qt::Key_Home);
    QTest::keyClick(clock->lineEdit(), Qt::Key_Delete);
    QCOMPARE(clock->currentText(), QStringLiteral("16"));
    QVERIFY(details_->ipLinkCommand().startsWith(QStringLiteral("ip link set can0 type can tq ")));
    QVERIFY(detailsControl<QPushButton>("CopyIpLink")->isEnabled());

    // A clock that begins others is offered them, and stays as typed: 4 and Tab is a 4 MHz
    // clock, not 40 or 48. The keys go where the keyboard sends them: to the offer's list while
    // it is open. The offer of 16 for the keys sent straight to the box above goes first.
    const auto typeKey = [clock](Qt::Key key) {
        QWidget* popup = QApplication::activePopupWidget();
        QTest::keyClick(popup != nullptr ? popup : clock->lineEdit(), key);
    };
    QWidget* offer = clock->completer()->popup();
    offer->hide();
    details_->Window()->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), details_->Window());
    clock->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(clock->lineEdit()->hasFocus());
    clock->lineEdit()->selectAll();
    typeKey(Qt::Key_4);
    QTRY_VERIFY(offer->isVisible());
    QCOMPARE(clock->completer()->completionCount(), 2); // 40 and 48
    QCOMPARE(clock->currentText(), QStringLiteral("4"));
    typeKey(Qt::Key_Tab);
    QCOMPARE(clock->currentText(), QStringLiteral("4"));
    QVERIFY(!offer->isVisible());

    // A controller without a register form still has its command.
    controller->setCurrentText(QStringLiteral("bxcan"));
    QCOMPARE(detailsControl<QLabel>("HostRegisters")->text(), QStringLiteral("no register form"));
    QVERIFY(!detailsControl<QPushButton>("CopyHostRegisters")->isEnabled());
    QVERIFY(detailsControl<QPushButton>("CopyIpLink")->isEnabled());
    QCOMPARE(detailsControl<QLabel>("HostPcanBasic")->text(),
             QStringLiteral("no PCAN-Basic BTR0BTR1 word: an SJA1000 at 8 MHz only"));
    QVERIFY(!detailsControl<QPushButton>("CopyHostPcanBasic")->isEnabled());
    QVERIFY(detailsControl<QPushButton>("CopyHostPythonCan")->isEnabled());

    // At 40 MHz an MCP2518FD takes 80 quanta per bit, more than python-can's BitTiming holds.
    controller->setCurrentText(QStringLiteral("mcp251xfd"));
    clock->setCurrentText(QStringLiteral("40"));
    QCOMPARE(detailsControl<QLabel>("HostPythonCan")->text(),
             QStringLiteral("no python-can BitTiming: it takes brp up to 64, tseg1 16, tseg2 8, "
                            "sjw 4 and a sample point of at least 50 %"));
    QVERIFY(!detailsControl<QPushButton>("CopyHostPythonCan")->isEnabled());
    detailsControl<QPushButton>("CopyHostNetworkd")->click();
    QVERIFY(QGuiApplication::clipboard()->text().startsWith(
        QStringLiteral("[CAN]\nTimeQuantaNSec=25\nPropagationSegment=34\n")));
}

namespace {

const QString kBusFiles = QStringLiteral(VQ_BUS_FILES_DIR);

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The adapter from its own ip -details -json output, as the bus window takes it: a file opened
// (read off the GUI thread) chooses its table row and its clock; output pasted into the dialog,
// of a controller the table lacks, is matched by its own limits (a prescaler in steps of 2 from
// 2) with no register form; output that is no regular file or lacks its clock is refused, and
// the adapter stays. The window lands in VQ_SCREENSHOTS under the default and a dark palette.
void DetailsWindowTest::matchesTheAdapterOfItsOwnIpDetails() {
    calculate("16", "500000");
    enterOnLine(6);
    QCOMPARE(registerText(), QStringLiteral("0x1C40"));
    auto* controller = detailsControl<QComboBox>("HostController");
    auto* clock = detailsControl<QComboBox>("HostClock");
    auto* registers = detailsControl<QLabel>("HostRegisters");
    std::optional<bool> shown;
    details_->SetHostJsonRead([&shown](bool read) { shown = read; });

    details_->OpenHostJsonFile(kBusFiles + QStringLiteral("/can0.json"));
    QTRY_VERIFY(shown.has_value());
    QVERIFY(*shown);
    QCOMPARE(controller->currentText(), QStringLiteral("sja1000"));
    QCOMPARE(clock->currentText(), QStringLiteral("8"));
    QCOMPARE(registers->text(), QStringLiteral("BTR0=40 BTR1=1C"));
    shown.reset();
    details_->OpenHostJsonFile(kBusFiles + QStringLiteral("/can0_mcp251xfd_down.json"));
    QTRY_VERIFY(shown.has_value());
    QCOMPARE(controller->currentText(), QStringLiteral("mcp251xfd"));
    QCOMPARE(clock->currentText(), QStringLiteral("40"));
    QCOMPARE(details_->ipLinkCommand(),
             QStringLiteral("ip link set can0 type can tq 25 prop-seg 34 phase-seg1 35 "
                            "phase-seg2 10 sjw 10"));
    QCOMPARE(registers->text(), QStringLiteral("no register form"));

    // Paste…: the dialog holds the clipboard's text; its OK takes it.
    const QByteArray unknown = FileBytes(kBusFiles + QStringLiteral("/can0_ifi_canfd.json"));
    QGuiApplication::clipboard()->setText(QString::fromUtf8(unknown));
    QString pasted;
    QTimer accept;
    connect(&accept, &QTimer::timeout, this, [&pasted] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            pasted =
                dialog->findChild<QPlainTextEdit*>(QStringLiteral("IpDetailsText"))->toPlainText();
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        }
    });
    accept.start(10);
    detailsControl<QPushButton>("PasteHostJson")->click();
    accept.stop();
    QCOMPARE(pasted, QString::fromUtf8(unknown));
    QCOMPARE(controller->currentText(), QStringLiteral("ifi_canfd"));
    QCOMPARE(clock->currentText(), QStringLiteral("40"));
    QCOMPARE(details_->ipLinkCommand(),
             QStringLiteral("ip link set can0 type can tq 50 prop-seg 17 phase-seg1 17 "
                            "phase-seg2 5 sjw 5"));
    QCOMPARE(registers->text(), QStringLiteral("no register form"));
    // Pasted again, it is still one choice; at another clock its own limits still hold: at
    // 8 MHz its smallest prescaler of 2 leaves 8 quanta of 250 ns, and its phase segment 2 of at
    // least 2 a sample point of 75 %, where an SJA1000 would take 87.5 %.
    QVERIFY(details_->UseHostJson(unknown, QStringLiteral("the pasted text")));
    QCOMPARE(controller->findText(QStringLiteral("sja1000")), 0);
    QCOMPARE(controller->count() - 1, controller->findText(QStringLiteral("ifi_canfd")));
    clock->setCurrentText(QStringLiteral("8"));
    QCOMPARE(details_->ipLinkCommand(),
             QStringLiteral("ip link set can0 type can tq 250 prop-seg 2 phase-seg1 3 "
                            "phase-seg2 2 sjw 2"));

    const QString folder = qEnvironmentVariable("VQ_SCREENSHOTS");
    QWidget* window = details_->Window();
    clock->setCurrentText(QStringLiteral("40"));
    for (const bool dark : {false, true}) {
        QPalette palette = QApplication::palette();
        if (dark) {
            palette = QPalette(QColor(0x35, 0x35, 0x35));
            palette.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
        }
        window->setPalette(palette);
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            window->grab().save(folder + (dark ? QStringLiteral("/details_adapter_dark.png")
                                               : QStringLiteral("/details_adapter.png")));
        }
    }
    window->setPalette(QApplication::palette());

    shown.reset();
    details_->OpenHostJsonFile(kBusFiles);
    QTRY_VERIFY(shown.has_value());
    QVERIFY(!*shown);
    QVERIFY(
        !details_->UseHostJson(FileBytes(kBusFiles + QStringLiteral("/can0_without_clock.json")),
                               QStringLiteral("the pasted text")));
    QCOMPARE(controller->currentText(), QStringLiteral("ifi_canfd"));
    const QString notUsed =
        QStringLiteral("The adapter's ip -details -json output was not used.\n");
    QCOMPARE(reportedErrors_,
             QStringList({notUsed + kBusFiles +
                              QStringLiteral(": (file): is a folder, not a regular file: a window "
                                             "opens regular files only."),
                          notUsed + QStringLiteral("the pasted text: clock: is missing: the "
                                                   "device reports no CAN clock.")}));
    reportedErrors_.clear();
}

void DetailsWindowTest::escapeClosesTheWindow() {
    calculate("16", "500000");
    doubleClickLine(0);
    QVERIFY(QTest::qWaitForWindowActive(details_->Window()));
    // The key goes to the control that has the focus, so Escape must work from inside a control
    // and not just on the bare window.
    QTest::keyClick(details_->Window()->focusWidget(), Qt::Key_Escape);
    QVERIFY(!details_->IsLoaded());
}

void DetailsWindowTest::everyControlHasAnAccessibleNameAndThePictureADescription() {
    calculate("16", "500000");
    doubleClickLine(6);
    for (QWidget* widget : details_->Window()->findChildren<QWidget*>()) {
        // Qt's own parts (a spin box's text field) are read as part of their control.
        if (widget->focusPolicy() != Qt::NoFocus &&
            !widget->objectName().startsWith(QLatin1String("qt_"))) {
            QVERIFY2(
                !QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name).isEmpty(),
                qPrintable(widget->objectName() + QLatin1Char(' ') +
                           QLatin1String(widget->metaObject()->className())));
        }
    }
    QWidget* picture = detailsControl<QWidget>("Picture");
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(picture);
    QVERIFY(reader != nullptr);
    QCOMPARE(reader->role(), QAccessible::Graphic);
    QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("Picture of one bit"));
    QCOMPARE(reader->text(QAccessible::Description),
             QStringLiteral("One bit of 16 time quanta of 125.00 ns: 1 synchronisation, 0 "
                            "propagation, 13 phase 1 and 2 phase 2 quanta. The sample point lies "
                            "after quantum 14, at 87.50 % of the bit. Resynchronisation may move "
                            "it by up to 2 quanta either way (SJW 2)."));
    QAccessibleInterface* value =
        QAccessible::queryAccessibleInterface(detailsControl<QLabel>("Register"));
    QCOMPARE(value->text(QAccessible::Name), QStringLiteral("BTR with this SJW"));
    QCOMPARE(value->text(QAccessible::Description), QStringLiteral("0x1C40"));
}

// A screen reader meets each sentence by its caption and reads what it says, and reads it again
// after every edit that changes it: the bus, the SJW, the adapter's clock, none at all.
void DetailsWindowTest::screenReadersReadEverySentenceAsItChanges() {
    calculate("16", "500000");
    enterOnLine(6); // 1C40
    const QStringList captions{QStringLiteral("BTR with this SJW"),
                               QStringLiteral("Real rate"),
                               QStringLiteral("Sample point"),
                               QStringLiteral("Quanta per bit"),
                               QStringLiteral("Propagation delay"),
                               QStringLiteral("Oscillator tolerance"),
                               QStringLiteral("Longest bus"),
                               QStringLiteral("Beside a standard node"),
                               QStringLiteral("ip link command"),
                               QStringLiteral("Adapter's registers"),
                               QStringLiteral("systemd-networkd [CAN] section"),
                               QStringLiteral("python-can BitTiming"),
                               QStringLiteral("PCAN-Basic BTR0BTR1 word"),
                               QStringLiteral("Oscillator budget of the pair")};
    QMap<QString, QString> spoken = spokenSentences();
    QCOMPARE(spoken.keys(), [&] {
        QStringList sorted = captions;
        sorted.sort();
        return sorted;
    }());
    QCOMPARE(spoken[QStringLiteral("Real rate")],
             QStringLiteral("Real rate 500000 Bd: exactly the wanted 500000 Bd."));
    QCOMPARE(spoken[QStringLiteral("Quanta per bit")],
             QStringLiteral("16 quanta per bit, each 125 ns."));
    QCOMPARE(spoken[QStringLiteral("ip link command")],
             QStringLiteral("ip link set can0 type can tq 125 prop-seg 6 phase-seg1 7 "
                            "phase-seg2 2 sjw 2"));
    QCOMPARE(spoken[QStringLiteral("Adapter's registers")], QStringLiteral("BTR0=40 BTR1=1C"));

    // 2 * (40 m * 5 ns/m + 25 ns) = 450 ns: 4 quanta of time segment 1's 13.
    detailsControl<QSpinBox>("BusLength")->setValue(40);
    detailsControl<QSpinBox>("NodeDelay")->setValue(25);
    spoken = spokenSentences();
    QCOMPARE(spoken[QStringLiteral("Propagation delay")],
             QStringLiteral("The round trip of 450 ns needs 4 quanta of time segment 1's 13, "
                            "leaving 9 for phase segment 1."));
    detailsControl<QSpinBox>("Sjw")->setValue(1);
    spoken = spokenSentences();
    QVERIFY(spoken[QStringLiteral("Oscillator tolerance")].startsWith(
        QStringLiteral("At SJW 1 the oscillators may be ")));
    QCOMPARE(spoken[QStringLiteral("BTR with this SJW")], QStringLiteral("0x1C00"));

    // An adapter's clock too far off gives no command; no clock at all, no figures either.
    auto* clock = detailsControl<QComboBox>("HostClock");
    clock->setFocus(Qt::TabFocusReason);
    clock->lineEdit()->selectAll();
    QTest::keyClicks(clock->lineEdit(), QStringLiteral("7.3"));
    spoken = spokenSentences();
    QCOMPARE(spoken[QStringLiteral("ip link command")], QStringLiteral("none"));
    QVERIFY(spoken[QStringLiteral("Oscillator budget of the pair")].startsWith(
        QStringLiteral("A sja1000 at 7.3 MHz comes no nearer than ")));
    clock->lineEdit()->selectAll();
    QTest::keyClick(clock->lineEdit(), Qt::Key_Delete);
    spoken = spokenSentences();
    QCOMPARE(spoken[QStringLiteral("ip link command")], QStringLiteral("none"));
    QCOMPARE(spoken[QStringLiteral("Adapter's registers")], QStringLiteral("none"));
    QVERIFY(spoken[QStringLiteral("Oscillator budget of the pair")].startsWith(
        QStringLiteral("Give the adapter's CAN clock in MHz")));
}

// The picture at twice the pixel density under a dark palette: its texts and outlines take the
// palette's light text colour, drawn at the finer pixels, not scaled up. The image lands in the
// folder VQ_SCREENSHOTS names, when it is set, for a look.
void DetailsWindowTest::thePictureIsDrawnSharpAndReadableUnderADarkPalette() {
    calculate("16", "500000");
    doubleClickLine(6);
    auto* picture = detailsControl<QWidget>("Picture");
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xF0, 0xF0, 0xF0));
    details_->Window()->setPalette(dark);
    details_->Window()->setAutoFillBackground(true);
    details_->Window()->resize(700, 420);

    // Twice the pixels with a pixel ratio of 2 keep the picture's logical size, so a line one
    // device pixel wide comes out half a logical pixel wide.
    QImage image(picture->size() * 2, QImage::Format_RGB32);
    image.setDevicePixelRatio(2);
    image.fill(dark.color(QPalette::Window));
    picture->render(&image);
    // Saving is optional and decides nothing about the result.
    if (const QByteArray folder = qgetenv("VQ_SCREENSHOTS"); !folder.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(folder));
        image.save(QString::fromLocal8Bit(folder) + QStringLiteral("/details_picture_dark.png"));
    }
    int lightPixels = 0;
    int fractionalEdgePixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The threshold of 200 lies between the text colour, with a lightness of 240, and the
            // background, with 32.
            const QColor pixel = image.pixelColor(x, y);
            lightPixels += pixel.lightness() > 200 ? 1 : 0;
        }
    }
    // Each cell outline is one device pixel wide (a cosmetic pen): a row through the cells
    // holds light outline pixels that stand alone between darker neighbours.
    const int row = image.height() * 3 / 10;
    // Starts at 1 and stops one short of the edge, as each pixel is compared with both its
    // neighbours.
    for (int x = 1; x + 1 < image.width(); ++x) {
        const bool light = image.pixelColor(x, row).lightness() > 200;
        // An outline drawn at normal density and then scaled up would be two pixels wide, and
        // neither of them would stand alone.
        fractionalEdgePixels += light && image.pixelColor(x - 1, row).lightness() <= 200 &&
                                        image.pixelColor(x + 1, row).lightness() <= 200
                                    ? 1
                                    : 0;
    }
    QVERIFY2(lightPixels > 500, qPrintable(QString::number(lightPixels)));
    // The bit shown has 16 quanta, so the row crosses enough cell borders to reach ten.
    QVERIFY2(fractionalEdgePixels >= 10, qPrintable(QString::number(fractionalEdgePixels)));
}

void DetailsWindowTest::theProgramEndsWhenTheMainWindowClosesWithTheDetailsOpen() {
    // Run() brings up windows of its own, and the search below goes by object name. The windows
    // from init() must be gone, or they could be found instead.
    form_.reset();
    details_.reset();
    bool detailsWereOpen = false;
    // Queued before Run(), which blocks; the function runs once the event loop has started.
    QTimer::singleShot(0, this, [&detailsWereOpen] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("Form1") && widget->isVisible()) {
                auto* list = widget->findChild<QListWidget*>(QStringLiteral("List1"));
                // Nothing is typed: the values the program starts with must already fill the list.
                widget->findChild<QPushButton*>(QStringLiteral("Calculate"))->click();
                const QRect line = list->visualItemRect(list->item(0));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, line.center());
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, line.center());
                for (QWidget* other : QApplication::topLevelWidgets()) {
                    // Noted while both windows are still up, since after Run() there is nothing
                    // left to look at.
                    detailsWereOpen |= other->objectName() == QLatin1String("BitTimingDetails") &&
                                       other->isVisible();
                }
                // Closes the main window alone; the details window is left open on purpose.
                widget->close();
            }
        }
    });
    // If the open details window kept the program alive, Run() would not return and the test would
    // hang here.
    QCOMPARE(vq::app::Run(), 0);
    // Without this the test would also pass if the double click had opened nothing.
    QVERIFY(detailsWereOpen);
}

// Creates the QApplication and runs the private slots as tests. The class with Q_OBJECT sits in a
// source file, so its moc output has to be included below it.
QTEST_MAIN(DetailsWindowTest)
#include "details_window_test.moc"
