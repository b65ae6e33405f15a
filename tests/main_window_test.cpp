// Form1 driven through real widgets: keys and clicks go to the window, as a user's do.
#include "app/application.h"
#include "runtime/conversions.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include <memory>

using vq::ui::Form1;

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { vq::app::PrepareApplication(); }
    void init();
    void cleanup();

    void startsWithTheStartValuesAndTheFocusInCpuFreq();
    void typicalUseListsTheProposals();
    void checkOfABoxOnLeaving_data();
    void checkOfABoxOnLeaving();
    void rewrittenTextLongerThanTheTypingLimitReadsBack();
    void calculateDoesNothingWhileABoxIsInvalid();
    void failedCheckLeavesTheResultLabels();
    void calculatingTwiceGivesTheSameList();
    void clickIntoABoxSelectsItsText();
    void tinyBaudRateReportsTheFaultAndKeepsRunning();
    void screenReadersHearNamesAndValues();
    void ctrlCCopiesTheFocusedLine();
    void listMenuCopies_data();
    void listMenuCopies();
    void printingWithoutAPrinterIsReported();
    void ctrlPPrintsAndF1OpensTheHelp();
    void theProgramEndsWhenTheMainWindowCloses();

private:
    // Input goes to the native window rather than to a widget, so Qt decides by focus, position
    // and shortcuts who receives it.
    QWindow* window() const { return form_->Window()->windowHandle(); }
    template <class T> T* control(const char* name) const {
        auto* widget = form_->Window()->findChild<T*>(QString::fromLatin1(name));
        if (widget == nullptr) {
            // A helper that returns a pointer cannot use QVERIFY, which returns without a value;
            // qFatal ends the program and names the control instead of handing on null.
            qFatal("the main window has no control %s", name);
        }
        return widget;
    }
    QLineEdit* box(const char* name) const { return control<QLineEdit>(name); }
    QStringList listLines() const;
    // The boxes carry the result of their last check as the text "True" or "False".
    QString tag(const char* name) const;
    void type(const QString& text);
    void press(Qt::Key key) { QTest::keyClick(window(), key); }
    void clickOn(QWidget* widget);
    void focusAndSelectAll(QLineEdit* target);

    // The order of these members matters: form_ is handed the other two forms and, being declared
    // after them, is destroyed before them.
    std::unique_ptr<vq::ui::HelpMsg> helpMsg_;
    std::unique_ptr<vq::ui::BitTimingDetails> details_;
    std::unique_ptr<Form1> form_;
    QStringList reportedErrors_;
};

void MainWindowTest::init() {
    reportedErrors_.clear();
    helpMsg_ = std::make_unique<vq::ui::HelpMsg>(vq::app::kHelpMsgEventWiring);
    details_ = std::make_unique<vq::ui::BitTimingDetails>(vq::app::kBitTimingDetailsEventWiring);
    form_ = std::make_unique<Form1>(vq::app::kForm1EventWiring, *helpMsg_, *details_);
    form_->SetErrorReporter([this](const QString& message) { reportedErrors_ << message; });
    // The error reporter is set before Show, so that faults during loading would be collected as
    // well.
    form_->Show();
    form_->Window()->activateWindow();
    // Focus checks and typed keys depend on an active window, so the tests wait for it here.
    QVERIFY(QTest::qWaitForWindowActive(form_->Window()));
}

void MainWindowTest::cleanup() {
    // Destroys the main window before the next init() replaces the help and details forms it was
    // given.
    form_.reset();
}

QStringList MainWindowTest::listLines() const {
    QStringList lines;
    auto* list = control<QListWidget>("List1");
    for (int row = 0; row < list->count(); ++row) {
        lines << list->item(row)->text();
    }
    return lines;
}

QString MainWindowTest::tag(const char* name) const {
    return QString::fromStdString(control<vq::forms::TextBox>(name)->Tag());
}

void MainWindowTest::type(const QString& text) {
    // Sends one key per character, as typing does, so length limits apply. toLatin1() gives 0 for
    // characters outside Latin-1, so the texts must keep to that set.
    for (const QChar character : text) {
        QTest::keyClick(window(), character.toLatin1());
    }
}

void MainWindowTest::clickOn(QWidget* widget) {
    // The point is mapped to window coordinates because the window gets the click; the widget at
    // that place then receives it, and the focus moves as it does for a user.
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(form_->Window(), widget->rect().center()));
}

void MainWindowTest::focusAndSelectAll(QLineEdit* target) {
    if (!target->hasFocus()) {
        // One Tab is enough only from the control just before the target. After a calculation the
        // focus is in CpuFreq, and Baudrate is the next stop.
        press(Qt::Key_Tab);
    }
    QTRY_VERIFY(target->hasFocus());
    // With the whole text selected, the first key typed replaces it.
    QCOMPARE(target->selectedText(), target->text());
}

void MainWindowTest::startsWithTheStartValuesAndTheFocusInCpuFreq() {
    QCOMPARE(box("CpuFreq")->text(), QStringLiteral("16"));
    QCOMPARE(box("Baudrate")->text(), QStringLiteral("500000"));
    QCOMPARE(control<QLabel>("Tosc")->text(), QString());
    QCOMPARE(control<QLabel>("Tbit")->text(), QString());
    QVERIFY(listLines().isEmpty());
    QVERIFY(box("CpuFreq")->hasFocus());
    QCOMPARE(box("CpuFreq")->selectedText(), QStringLiteral("16"));
    QCOMPARE(tag("CpuFreq"), QStringLiteral("True"));
    QCOMPARE(tag("Baudrate"), QStringLiteral("True"));
    QCOMPARE(form_->Window()->windowTitle(), QStringLiteral("VQ824T - Bit Timing - V2"));
    QCOMPARE(form_->Window()->size(), QSize(715, 388));
}

void MainWindowTest::typicalUseListsTheProposals() {
    // The start value 16 is selected, so typing replaces it without a click.
    type("20");
    // Return moves to the next control, and leaving the box is what has its text checked and its
    // value stored.
    press(Qt::Key_Return);
    QVERIFY(box("Baudrate")->hasFocus());
    QCOMPARE(box("Baudrate")->selectedText(), QStringLiteral("500000"));
    QCOMPARE(form_->cpuFreqValue(), 20.0);

    type("1000000");
    press(Qt::Key_Return);
    QVERIFY(control<QPushButton>("Calculate")->hasFocus());
    QVERIFY2(listLines().isEmpty(), "Enter in a box must not also calculate");
    QCOMPARE(form_->baudrateValue(), 1000000.0);

    // The focus is now on the button, so this Return presses it.
    press(Qt::Key_Return);
    const QStringList lines = listLines();
    // The expected lines agree with each other: 1 + 2 + 7 = 10 steps of 100 ns make 1000 ns, and
    // (1 + 2) / 10 gives the 30.00 of the first line, (1 + 7) / 10 the 80.00 of the last.
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines.first(),
             QStringLiteral("->   BTR=6100   Baudrate real=1000000   SP=30.00   Nb=10   "
                            "NTseg1=2   NTseg2=7   (Tq=100 ns)."));
    QCOMPARE(lines.last(),
             QStringLiteral("->   BTR=1600   Baudrate real=1000000   SP=80.00   Nb=10   "
                            "NTseg1=7   NTseg2=2   (Tq=100 ns)."));
    // At 20 MHz one period is 1000 / 20 = 50 ns, and one bit at 1000000 Bd lasts 1.000 µs.
    QCOMPARE(control<QLabel>("Tosc")->text(), QStringLiteral("50"));
    QCOMPARE(control<QLabel>("Tbit")->text(), QStringLiteral("1.000"));
    // A successful calculation ends with the focus back in the first box, its text selected for
    // the next value.
    QVERIFY(box("CpuFreq")->hasFocus());
    QCOMPARE(box("CpuFreq")->selectedText(), QStringLiteral("20"));

    // Space on a focused button activates it as well.
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    // Three Tabs lead from CpuFreq to Calculate, with Baudrate as the first stop, whereas Return
    // went from Baudrate to the button in one step.
    press(Qt::Key_Tab);
    QVERIFY(control<QPushButton>("Calculate")->hasFocus());
    QTest::keyClick(window(), Qt::Key_Space);
    // Still six lines, so the list was filled again and not added to.
    QCOMPARE(listLines().size(), 6);
    QVERIFY(box("CpuFreq")->hasFocus());
}

// Qt Test calls this first to build the table, then runs checkOfABoxOnLeaving once for each row,
// with init() and cleanup() around it.
void MainWindowTest::checkOfABoxOnLeaving_data() {
    QTest::addColumn<QString>("boxName");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("passes");
    // What the box shows after the check; the next column is the number the form has stored, also
    // when the check fails.
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<double>("value");

    const QString freqMessage = QStringLiteral("Freq. must be in range ]0;20]");
    // An empty box reads as 0, which is refused because the range excludes its lower bound.
    QTest::newRow("CpuFreq empty") << "CpuFreq"
                                   << "" << false << "" << 0.0;
    QTest::newRow("CpuFreq 0") << "CpuFreq"
                               << "0" << false << "0" << 0.0;
    // The text and the stored value both stay at -5, so a refused entry can be corrected where it
    // stands.
    QTest::newRow("CpuFreq -5") << "CpuFreq"
                                << "-5" << false << "-5" << -5.0;
    QTest::newRow("CpuFreq 21") << "CpuFreq"
                                << "21" << false << "21" << 21.0;
    // The upper bound belongs to the range, so 20 passes where 21 does not.
    QTest::newRow("CpuFreq 20") << "CpuFreq"
                                << "20" << true << "20" << 20.0;
    // An entry that passes is written back in the number's own form, so "08" becomes "8".
    QTest::newRow("CpuFreq 08") << "CpuFreq"
                                << "08" << true << "8" << 8.0;
    QTest::newRow("CpuFreq .5") << "CpuFreq"
                                << ".5" << true << "0.5" << 0.5;
    // The box takes two typed characters, so the keys '.' and '5' are dropped before the check
    // sees the text.
    QTest::newRow("CpuFreq 20.5 is cut to 20") << "CpuFreq"
                                               << "20.5" << true << "20" << 20.0;
    QTest::newRow("Baudrate 0") << "Baudrate"
                                << "0" << false << "0" << 0.0;
    QTest::newRow("Baudrate 1000000") << "Baudrate"
                                      << "1000000" << true << "1000000" << 1e6;
    QTest::newRow("Baudrate 1000001") << "Baudrate"
                                      << "1000001" << false << "1000001" << 1000001.0;
    // Exponents are understood, and the text is rewritten in plain digits.
    QTest::newRow("Baudrate 1e6") << "Baudrate"
                                  << "1e6" << true << "1000000" << 1e6;
    // Reading stops at the first character that cannot belong to the number, so "500kBd" gives
    // 500; in the same way the comma ends "1,5" after the 1.
    QTest::newRow("Baudrate 500kBd") << "Baudrate"
                                     << "500kBd" << true << "500" << 500.0;
    QTest::newRow("Baudrate 1,5") << "Baudrate"
                                  << "1,5" << true << "1" << 1.0;
    // Spaces inside the digits are skipped and do not end the number.
    QTest::newRow("Baudrate 500 000") << "Baudrate"
                                      << "500 000" << true << "500000" << 500000.0;
    // A number too large for a double reads as infinity, which fails the range check like any
    // other large value and leaves the text alone.
    QTest::newRow("Baudrate 1e999")
        << "Baudrate"
        << "1e999" << false << "1e999" << std::numeric_limits<double>::infinity();
}

void MainWindowTest::checkOfABoxOnLeaving() {
    QFETCH(QString, boxName);
    QFETCH(QString, typed);
    QFETCH(bool, passes);
    QFETCH(QString, textAfter);
    QFETCH(double, value);
    // Keeps the bytes alive for the constData() pointers handed on below.
    const QByteArray name = boxName.toLatin1();
    QLineEdit* target = box(name.constData());
    const bool isCpuFreq = boxName == QStringLiteral("CpuFreq");

    // Earlier proposals in the list show what a check keeps or clears.
    clickOn(control<QPushButton>("Calculate"));
    // The start values of 16 MHz and 500000 Bd give eleven proposals, the count that a passing
    // check has to leave alone.
    QCOMPARE(listLines().size(), 11);

    focusAndSelectAll(target);
    if (typed.isEmpty()) {
        // Typing nothing would leave the old text in place, so the selection is deleted to empty
        // the box.
        press(Qt::Key_Delete);
    } else {
        type(typed);
    }
    press(Qt::Key_Tab);

    QCOMPARE(isCpuFreq ? form_->cpuFreqValue() : form_->baudrateValue(), value);
    QCOMPARE(target->text(), textAfter);
    QCOMPARE(tag(name.constData()), passes ? QStringLiteral("True") : QStringLiteral("False"));
    if (passes) {
        // A check that passes keeps the earlier proposals and lets the focus go.
        QCOMPARE(listLines().size(), 11);
        QVERIFY(!target->hasFocus());
    } else {
        // A check that fails replaces the whole list with a single message and takes the focus
        // back.
        QCOMPARE(listLines(),
                 QStringList{isCpuFreq
                                 ? QStringLiteral("Freq. must be in range ]0;20]")
                                 : QStringLiteral("Baudrate must be in range ]0;1.000.000]")});
        QVERIFY(target->hasFocus());
        QCOMPARE(target->selectedText(), target->text());
        // Enter towards the next control comes straight back while the text stays out of range.
        press(Qt::Key_Return);
        QVERIFY(target->hasFocus());
        // The failed second attempt puts the message there again without adding a line.
        QCOMPARE(listLines().size(), 1);
    }
}

void MainWindowTest::rewrittenTextLongerThanTheTypingLimitReadsBack() {
    type(".5");
    press(Qt::Key_Tab);
    // The rewritten text has three characters although typing allows two, so the limit must not
    // apply to texts set by the program.
    QCOMPARE(box("CpuFreq")->text(), QStringLiteral("0.5"));
    QTest::keyClick(window(), Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(box("CpuFreq")->hasFocus());
    QCOMPARE(box("CpuFreq")->selectedText(), QStringLiteral("0.5"));
    // Leaving again without a change reads the box a second time; a text cut to "0." would read as
    // 0 and fail the check.
    press(Qt::Key_Tab);
    QCOMPARE(box("CpuFreq")->text(), QStringLiteral("0.5"));
    QCOMPARE(form_->cpuFreqValue(), 0.5);

    // Typing over it is held to two characters again.
    QTest::keyClick(window(), Qt::Key_Backtab, Qt::ShiftModifier);
    type("123");
    QCOMPARE(box("CpuFreq")->text(), QStringLiteral("12"));
}

void MainWindowTest::calculateDoesNothingWhileABoxIsInvalid() {
    type("21");
    press(Qt::Key_Return);
    QVERIFY(box("CpuFreq")->hasFocus());
    // The click takes the focus from the box, so the check fails once more before the command can
    // list anything.
    clickOn(control<QPushButton>("Calculate"));
    QCOMPARE(listLines(), QStringList{QStringLiteral("Freq. must be in range ]0;20]")});
    QCOMPARE(control<QLabel>("Tosc")->text(), QString());
    QVERIFY(box("CpuFreq")->hasFocus());
    QVERIFY(reportedErrors_.isEmpty());

    type("16");
    // No key is needed to confirm the 16: the click leaves the box, the check passes and the
    // calculation uses the new value.
    clickOn(control<QPushButton>("Calculate"));
    QCOMPARE(listLines().size(), 11);
}

void MainWindowTest::failedCheckLeavesTheResultLabels() {
    clickOn(control<QPushButton>("Calculate"));
    // 1000 / 16 is 62.5 ns, shown as 63; one bit at 500000 Bd is shown as 2.000.
    QCOMPARE(control<QLabel>("Tosc")->text(), QStringLiteral("63"));
    type("0");
    press(Qt::Key_Tab);
    QCOMPARE(listLines().size(), 1);
    // The failed check clears the proposals but leaves the labels of the last calculation.
    QCOMPARE(control<QLabel>("Tosc")->text(), QStringLiteral("63"));
    QCOMPARE(control<QLabel>("Tbit")->text(), QStringLiteral("2.000"));
}

void MainWindowTest::calculatingTwiceGivesTheSameList() {
    clickOn(control<QPushButton>("Calculate"));
    const QStringList first = listLines();
    QCOMPARE(first.size(), 11);
    clickOn(control<QPushButton>("Calculate"));
    QCOMPARE(listLines(), first);
    QCOMPARE(form_->baudrateReal(), 500000.0);
}

void MainWindowTest::clickIntoABoxSelectsItsText() {
    clickOn(box("Baudrate"));
    QVERIFY(box("Baudrate")->hasFocus());
    // A click normally just places the cursor, so the selection made on entering the box has to
    // survive the mouse press and release.
    QCOMPARE(box("Baudrate")->selectedText(), QStringLiteral("500000"));
    QCOMPARE(box("CpuFreq")->text(), QStringLiteral("16"));
    // The click also made CpuFreq lose the focus, so its check has run and passed.
    QCOMPARE(tag("CpuFreq"), QStringLiteral("True"));
}

void MainWindowTest::tinyBaudRateReportsTheFaultAndKeepsRunning() {
    // Fills the labels first, so that the later checks can tell kept values from empty ones. It
    // also puts the focus in CpuFreq, from where Return leads to Baudrate.
    clickOn(control<QPushButton>("Calculate"));
    press(Qt::Key_Return);
    // The value is above 0 and so passes the range check; the fault arises only when Calculate
    // uses it.
    type("1E-303");
    press(Qt::Key_Return);
    QCOMPARE(box("Baudrate")->text(), QStringLiteral("1E-303"));
    QCOMPARE(tag("Baudrate"), QStringLiteral("True"));
    press(Qt::Key_Return);

    QCOMPARE(reportedErrors_.size(), 1);
    QVERIFY2(reportedErrors_.first().contains(QStringLiteral("baud rate is too small")),
             qPrintable(reportedErrors_.first()));
    // The list is empty after the fault while the labels still show the earlier calculation.
    QVERIFY(listLines().isEmpty());
    QCOMPARE(control<QLabel>("Tosc")->text(), QStringLiteral("63"));
    QCOMPARE(control<QLabel>("Tbit")->text(), QStringLiteral("2.000"));
    // The focus goes back to CpuFreq after a calculation that succeeds, so here it stays on the
    // button.
    QVERIFY(control<QPushButton>("Calculate")->hasFocus());

    // The program goes on: a usable baud rate calculates again.
    clickOn(box("Baudrate"));
    // The click before this selected the text, so the new baud rate replaces the old one.
    type("500000");
    clickOn(control<QPushButton>("Calculate"));
    QCOMPARE(listLines().size(), 11);
}

void MainWindowTest::screenReadersHearNamesAndValues() {
    const auto accessible = [](QObject* object) {
        return QAccessible::queryAccessibleInterface(object);
    };
    const auto name = [&](QObject* object) { return accessible(object)->text(QAccessible::Name); };
    QCOMPARE(accessible(form_->Window())->role(), QAccessible::Window);
    QCOMPARE(name(form_->Window()), QStringLiteral("VQ824T - Bit Timing - V2"));

    // Named controls: a speech-input user says what is visible, so each name holds the caption.
    struct NamedControl {
        const char* control;
        QAccessible::Role role;
        QString name;
    };
    const NamedControl namedControls[] = {
        {"Image2", QAccessible::Graphic, QStringLiteral("VQ824T Tools logo")},
        {"Image1", QAccessible::Graphic, QStringLiteral("VQ824T CAN badge")},
        {"CpuFreq", QAccessible::EditableText, QStringLiteral("1) CPU Freq. ( Mhz):")},
        {"Baudrate", QAccessible::EditableText, QStringLiteral("2) Baudrate (Bd):")},
        {"Calculate", QAccessible::Button, QStringLiteral("Calculate >>>")},
        {"PrintMe", QAccessible::Button, QStringLiteral("Print Me !")},
        {"Info", QAccessible::Button, QStringLiteral("Info")},
        {"List1", QAccessible::List, QStringLiteral("Possible Registers Configuration (Hex):")},
    };
    for (const NamedControl& expected : namedControls) {
        // The local variable is already in scope in its own initialiser and hides the member
        // function, hence this->.
        QAccessibleInterface* control = accessible(this->control<QWidget>(expected.control));
        QCOMPARE(control->role(), expected.role);
        QCOMPARE(control->text(QAccessible::Name), expected.name);
    }
    QCOMPARE(accessible(box("CpuFreq"))->text(QAccessible::Description),
             QStringLiteral("CPU frequency in MHz"));
    QCOMPARE(accessible(control<QPushButton>("PrintMe"))->text(QAccessible::Description),
             QStringLiteral("Prints this window"));
    QCOMPARE(accessible(control<QWidget>("Image1"))->imageInterface()->imageDescription(),
             QStringLiteral("VQ824T CAN badge"));

    // The result labels are read by their values.
    clickOn(control<QPushButton>("Calculate"));
    // The name of a result label is its current text, so it changes with each new result.
    QCOMPARE(name(control<QLabel>("Tosc")), QStringLiteral("63"));
    QCOMPARE(name(control<QLabel>("Tbit")), QStringLiteral("2.000"));
    for (QWidget* widget : form_->Window()->findChildren<QWidget*>()) {
        // Skips unnamed widgets and those that Qt names itself, such as the viewport of a scroll
        // area.
        if (widget->objectName().isEmpty() ||
            widget->objectName().startsWith(QLatin1String("qt_"))) {
            continue;
        }
        // A named widget needs a name or a description; the failure message gives the object name
        // of the one that lacks both.
        QVERIFY2(!name(widget).isEmpty() ||
                     !accessible(widget)->text(QAccessible::Description).isEmpty(),
                 qPrintable(widget->objectName()));
    }
}

void MainWindowTest::ctrlCCopiesTheFocusedLine() {
    clickOn(control<QPushButton>("Calculate"));
    const QStringList lines = listLines();
    // Emptied first, so that text left by something else cannot pass for the copied line.
    QGuiApplication::clipboard()->clear();
    auto* list = control<QListWidget>("List1");
    // visualItemRect() is relative to the list's viewport, so the point is mapped from there to
    // the window.
    QTest::mouseClick(
        window(), Qt::LeftButton, Qt::NoModifier,
        list->viewport()->mapTo(form_->Window(), list->visualItemRect(list->item(2)).center()));
    QVERIFY(list->hasFocus());
    QTest::keyClick(window(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), lines.at(2));
    QCOMPARE(listLines(), lines);
    QVERIFY(reportedErrors_.isEmpty());
}

void MainWindowTest::listMenuCopies_data() {
    QTest::addColumn<bool>("byMenuKey");
    QTest::addColumn<QString>("cpuFreq");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("copied"); // empty: the action is disabled

    // The numbers fit the start values: 16 steps of 125 ns make 2000 ns, one bit at 500000 Bd, and
    // (1 + 10) / 16 is 68.75 %.
    const QString line3 =
        QStringLiteral("->   BTR=4900   Baudrate real=500000   SP=68.75   Nb=16   "
                       "NTseg1=10   NTseg2=5   (Tq=125 ns).");
    QTest::newRow("right click, line") << false << "16" << 3 << "Copy line" << line3;
    // The copied value is the one shown in the line with 0x put before it; this is the first
    // proposal, the next row the fourth.
    QTest::newRow("right click, BTR") << false << "16" << 0 << "Copy BTR value"
                                      << "0x7600";
    QTest::newRow("menu key, BTR of the current line") << true << "16" << 3 << "Copy BTR value"
                                                       << "0x4900";
    QTest::newRow("menu key, line") << true << "16" << 3 << "Copy line" << line3;
    // 21 is out of range, so the list holds just the message and row 0 has no value to copy.
    QTest::newRow("message line has no BTR") << false << "21" << 0 << "Copy BTR value"
                                             << "";
    QTest::newRow("message line is a line") << false << "21" << 0 << "Copy line"
                                            << "Freq. must be in range ]0;20]";
}

void MainWindowTest::listMenuCopies() {
    QFETCH(bool, byMenuKey);
    QFETCH(QString, cpuFreq);
    QFETCH(int, row);
    QFETCH(QString, action);
    QFETCH(QString, copied);

    // The focus starts in CpuFreq with its text selected, so the typed value replaces it.
    type(cpuFreq);
    clickOn(control<QPushButton>("Calculate"));
    const QStringList lines = listLines();
    auto* list = control<QListWidget>("List1");
    const QPoint lineCentre = list->visualItemRect(list->item(row)).center();
    if (byMenuKey) {
        list->setFocus(Qt::OtherFocusReason);
        // An event from the keyboard concerns the current row, so the row is chosen first; a right
        // click concerns the line under the pointer.
        list->setCurrentRow(row);
        // What the window system sends for the menu key: a keyboard context menu event.
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, lineCentre,
                                  list->viewport()->mapToGlobal(lineCentre));
        QApplication::sendEvent(list, &menuKey);
    } else {
        QTest::mouseClick(window(), Qt::RightButton, Qt::NoModifier,
                          list->viewport()->mapTo(form_->Window(), lineCentre));
    }
    // The menu is a child of the list and opens without blocking, so the test can look it up and
    // trigger its actions while it is visible.
    QMenu* menu = list->findChild<QMenu*>();
    QVERIFY2(menu != nullptr && menu->isVisible(), "no menu");
    QList<QAction*> actions = menu->actions();
    QCOMPARE(actions.size(), 3);
    QCOMPARE(actions.at(2)->text(), QStringLiteral("Copy all lines"));
    const auto found = std::find_if(actions.begin(), actions.end(),
                                    [&](QAction* each) { return each->text() == action; });
    QVERIFY(found != actions.end());
    // A known text shows afterwards that the action really wrote to the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    if (copied.isEmpty()) {
        // An action without anything to copy is still in the menu but disabled.
        QVERIFY(!(*found)->isEnabled());
    } else {
        (*found)->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), copied);
        actions.at(2)->trigger();
        // Copying everything ends each line with a newline, the last one included; with two lines
        // "a" and "b" the result is "a\nb\n".
        QCOMPARE(QGuiApplication::clipboard()->text(), lines.join(QLatin1Char('\n')) + '\n');
    }
    menu->close();
    QCOMPARE(listLines(), lines);
    QVERIFY(reportedErrors_.isEmpty());
}

void MainWindowTest::printingWithoutAPrinterIsReported() {
    // CTest points CUPS_SERVER at a socket where no server listens.
    clickOn(control<QPushButton>("PrintMe"));
    // Waits, because the report may come after the click has returned.
    QTRY_COMPARE(reportedErrors_.size(), 1);
    QVERIFY2(reportedErrors_.first().contains(QStringLiteral("no print service is running")),
             qPrintable(reportedErrors_.first()));
    QVERIFY(form_->IsLoaded());
}

void MainWindowTest::ctrlPPrintsAndF1OpensTheHelp() {
    QCOMPARE(control<QPushButton>("PrintMe")->text(), QStringLiteral("Print Me !"));
    QCOMPARE(control<QPushButton>("Info")->text(), QStringLiteral("Info"));
    // The shortcuts have to work while a text box holds the focus, and the box must not swallow
    // them.
    QVERIFY(box("CpuFreq")->hasFocus());

    // CTest points CUPS_SERVER at a socket where no server listens.
    QTest::keyClick(window(), Qt::Key_P, Qt::ControlModifier);
    QTRY_COMPARE(reportedErrors_.size(), 1);
    QVERIFY2(reportedErrors_.first().contains(QStringLiteral("no print service is running")),
             qPrintable(reportedErrors_.first()));

    // The help dialog runs its own loop until it is closed, so it is closed from a timer.
    bool sawModalHelp = false;
    QTimer closer;
    // The timer repeats, since the dialog may not be up at the first tick. Ticks before that do
    // nothing, because IsLoaded() is tested before Window() is used.
    connect(&closer, &QTimer::timeout, this, [&] {
        if (helpMsg_->IsLoaded() && QApplication::activeModalWidget() == helpMsg_->Window()) {
            sawModalHelp = true;
            helpMsg_->Window()->findChild<QPushButton*>(QStringLiteral("HelpMsgOK"))->click();
        }
    });
    closer.start(10);
    press(Qt::Key_F1);
    QTRY_VERIFY(sawModalHelp);
    QTRY_VERIFY(!helpMsg_->IsLoaded());
    // The message from printing is still the only one, so opening and closing the help reported
    // nothing.
    QCOMPARE(reportedErrors_.size(), 1);
}

void MainWindowTest::theProgramEndsWhenTheMainWindowCloses() {
    // Removes this test's own main window, so that the search below finds the one shown by Run().
    form_.reset();
    // Run() returns only when the program ends, so the closing is queued beforehand and carried
    // out by its event loop.
    QTimer::singleShot(0, this, [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("Form1") && widget->isVisible()) {
                widget->close();
            }
        }
    });
    // Returning at all shows that closing the main window ends the loop, and 0 is the exit status
    // of a normal end.
    QCOMPARE(vq::app::Run(), 0);
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
