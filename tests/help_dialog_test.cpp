// HelpMsg on its own, and opened modally by the main window's Info command.
#include "app/application.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include <memory>

using vq::ui::HelpMsg;

namespace {

// The line ends are CR LF, and Text() is expected to return them unchanged, so the comparison
// covers them too.
const std::string kHelpText =
    "1) Give the CAN Input Frequency: CPU freq.\r\n"
    "2) Give the desired Baudrate.\r\n"
    "3) Click on the 'Calculate >>' button.\r\n"
    "4) Pick one of the proposals for BTR.\r\n"
    "(The parameter SJW is always set to 0 since its value depends of the application.)\r\n"
    "\r\n"
    "Whilst every effort has been made to ensure the accuracy of information contained\r\n"
    "in this tool the author cannot be held responsible for any consequences\r\n"
    "arising from its use. Please report any errors to fax +49 89 5550 8240.\r\n"
    "\r\n";

} // namespace

class HelpDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, and init() and cleanup() around each one.
    void initTestCase() { vq::app::PrepareApplication(); }
    void init();
    void cleanup() { helpMsg_.reset(); }

    void showsTheHelpTextOnceOnEveryOpening();
    void isADialogWithTheHelpTextReadAsText();
    void theHelpTextTakesNoInput();
    void focusStartsOnOkAndTabStaysOnTheButtons();
    void okAndTheCloseBoxUnloadAndEscapeDoesNot();
    void infoOpensTheDialogModallyUntilOk();
    void ctrlPPrintsTheDialog();

private:
    // A failed check in here returns from open() alone, not from the test that called it, though
    // the test is still marked as failed.
    void open();
    QWidget* window() const { return helpMsg_->Window(); }
    // Looks a control up by type and object name together; findChild gives null if either does not
    // match.
    template <class T> T* control(const char* name) const {
        return window()->findChild<T*>(QString::fromLatin1(name));
    }

    std::unique_ptr<HelpMsg> helpMsg_;
    // One test object serves all the tests, so init() has to empty this list before the next one
    // counts its messages.
    QStringList reportedErrors_;
};

void HelpDialogTest::init() {
    reportedErrors_.clear();
    helpMsg_ = std::make_unique<HelpMsg>(vq::app::kHelpMsgEventWiring);
    helpMsg_->SetErrorReporter([this](const QString& message) { reportedErrors_ << message; });
}

void HelpDialogTest::open() {
    helpMsg_->Show();
    QVERIFY(QTest::qWaitForWindowActive(window()));
}

void HelpDialogTest::showsTheHelpTextOnceOnEveryOpening() {
    // The second round would show a help text that is appended to, or left over from, the first.
    for (int opening = 0; opening < 2; ++opening) {
        open();
        QCOMPARE(window()->windowTitle(), QStringLiteral("How to use this tool"));
        QCOMPARE(control<vq::ui::MultiLineTextBox>("InfoMsg")->Text(), kHelpText);
        QTest::mouseClick(control<QPushButton>("HelpMsgOK"), Qt::LeftButton);
        QVERIFY(!helpMsg_->IsLoaded());
    }
}

void HelpDialogTest::isADialogWithTheHelpTextReadAsText() {
    open();
    QVERIFY(qobject_cast<QDialog*>(window()) != nullptr);
    QCOMPARE(QAccessible::queryAccessibleInterface(window())->role(), QAccessible::Dialog);
    QAccessibleInterface* text =
        QAccessible::queryAccessibleInterface(control<QPlainTextEdit>("InfoMsg"));
    QCOMPARE(text->role(), QAccessible::EditableText);
    // Read-only but not disabled: assistive tools may read the text as text, yet it is not offered
    // for editing.
    QVERIFY(text->state().readOnly);
    QVERIFY(!text->state().disabled);
    QVERIFY(text->textInterface()->text(0, 20).startsWith(QStringLiteral("1) Give the CAN")));
    // Joins name and description with '|', so that one comparison covers both.
    const auto names = [](QWidget* widget) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        return accessible->text(QAccessible::Name) + "|" +
               accessible->text(QAccessible::Description);
    };
    QCOMPARE(names(control<QPushButton>("HelpMsgOK")), QStringLiteral("OK|Closes the help"));
    QCOMPARE(names(control<QPushButton>("PrintMe")),
             QStringLiteral("Print Me !|Prints this window"));
}

void HelpDialogTest::theHelpTextTakesNoInput() {
    open();
    auto* text = control<QPlainTextEdit>("InfoMsg");
    QVERIFY(text->isEnabled());
    QCOMPARE(text->focusPolicy(), Qt::NoFocus);
    QCOMPARE(text->textInteractionFlags(), Qt::NoTextInteraction);
    QCOMPARE(text->contextMenuPolicy(), Qt::NoContextMenu);
    QCOMPARE(text->palette().color(QPalette::Text), QColor(Qt::black));
    QCOMPARE(text->palette().color(QPalette::Base), QColor(Qt::white));

    // A drag over the text selects nothing and leaves the focus on OK.
    QWidget* viewport = text->viewport();
    // The mouse events go to the viewport, the child widget that receives them in a scroll area.
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseMove(viewport, QPoint(200, 60));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(200, 60));
    QVERIFY(!text->textCursor().hasSelection());
    // Uses the waiting form of the check because the focus may settle only after the event loop
    // has run.
    QTRY_VERIFY(control<QPushButton>("HelpMsgOK")->hasFocus());

    // The wheel does not scroll it, however long the text.
    text->setPlainText(kHelpText.c_str() + QString(QStringLiteral("more\n")).repeated(20));
    QScrollBar* scrollBar = text->verticalScrollBar();
    // Without something to scroll, the value of 0 checked below would prove nothing.
    QVERIFY(scrollBar->maximum() > 0);
    const QPoint centre = viewport->rect().center();
    // An angle delta of -240 is two usual wheel notches of 120 towards the user, which would
    // normally scroll down.
    QWheelEvent wheel(centre, viewport->mapToGlobal(centre), QPoint(), QPoint(0, -240),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    QCOMPARE(scrollBar->value(), 0);
}

void HelpDialogTest::focusStartsOnOkAndTabStaysOnTheButtons() {
    open();
    QTRY_VERIFY(control<QPushButton>("HelpMsgOK")->hasFocus());
    QTest::keyClick(window()->windowHandle(), Qt::Key_Tab);
    QVERIFY(control<QPushButton>("PrintMe")->hasFocus());
    // The second Tab wraps round to OK, which shows that the help text is not a stop on the way.
    QTest::keyClick(window()->windowHandle(), Qt::Key_Tab);
    QVERIFY(control<QPushButton>("HelpMsgOK")->hasFocus());
}

void HelpDialogTest::okAndTheCloseBoxUnloadAndEscapeDoesNot() {
    open();
    // A plain QDialog is rejected by Escape, so staying loaded is behaviour that the form has to
    // provide itself.
    QTest::keyClick(window()->windowHandle(), Qt::Key_Escape);
    QVERIFY(helpMsg_->IsLoaded());
    QVERIFY(window()->close());
    QVERIFY(!helpMsg_->IsLoaded());

    open();
    // The focus starts on OK, so Return is enough to close the dialog.
    QTest::keyClick(window()->windowHandle(), Qt::Key_Return);
    QVERIFY(!helpMsg_->IsLoaded());
}

void HelpDialogTest::infoOpensTheDialogModallyUntilOk() {
    vq::ui::BitTimingDetails details(vq::app::kBitTimingDetailsEventWiring);
    // form1 is handed the help form and the details form, so it is declared last and destroyed
    // before details; helpMsg_ lives until cleanup().
    vq::ui::Form1 form1(vq::app::kForm1EventWiring, *helpMsg_, details);
    form1.Show();
    QVERIFY(QTest::qWaitForWindowActive(form1.Window()));

    bool sawModalDialog = false;
    // The click on Info does not return while the dialog is open, so this step is queued first and
    // runs inside the dialog's loop. IsLoaded() is tested first because window() is of use only
    // while a window exists.
    QTimer::singleShot(0, this, [&] {
        sawModalDialog = helpMsg_->IsLoaded() && window()->isVisible() &&
                         QApplication::activeModalWidget() == window();
        QTest::mouseClick(control<QPushButton>("HelpMsgOK"), Qt::LeftButton);
    });
    form1.Window()->findChild<QPushButton*>(QStringLiteral("Info"))->click();
    QVERIFY(sawModalDialog);
    QVERIFY(!helpMsg_->IsLoaded());
    // The main window is still loaded with its start value after the dialog has gone.
    QCOMPARE(form1.Window()->findChild<QLineEdit*>(QStringLiteral("CpuFreq"))->text(),
             QStringLiteral("16"));
}

void HelpDialogTest::ctrlPPrintsTheDialog() {
    open();
    QCOMPARE(control<QPushButton>("PrintMe")->text(), QStringLiteral("Print Me !"));
    // CTest points CUPS_SERVER at a socket where no server listens.
    QTest::keyClick(window()->windowHandle(), Qt::Key_P, Qt::ControlModifier);
    // The report may arrive after the key event has been handled, so the check waits for it.
    QTRY_COMPARE(reportedErrors_.size(), 1);
    QVERIFY2(reportedErrors_.first().contains(QStringLiteral("no print service is running")),
             qPrintable(reportedErrors_.first()));
    // A failed print is reported without closing the dialog.
    QVERIFY(helpMsg_->IsLoaded());
}

QTEST_MAIN(HelpDialogTest)
#include "help_dialog_test.moc"
