// Print Me ! of both windows against the default printer of a running CUPS server. The calling
// script provides the server and its queue, puts the queue into the state that each case
// needs, runs the case's test functions by name, and checks what arrives in the queue.
#include "app/application.h"
#include "runtime/forms/printing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Whether a server answers on the CUPS socket that the script set up.
bool ServerListens() {
    const QByteArray path = qgetenv("CUPS_SERVER");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= static_cast<qsizetype>(sizeof(address.sun_path))) {
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const bool listens =
        fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) {
        close(fd);
    }
    return listens;
}

// Reports the messages in the test's log, where a reader of the script's output sees them.
void Log(const QStringList& messages) {
    for (const QString& message : messages) {
        qInfo("reported: %s", qPrintable(message));
    }
}

// Longer than any print takes here: the script shortens the waits on the print service.
constexpr int kPrintEndsMs = 60000;

// The reason that the script gave the rejecting queue, or the PID of its server, from the
// environment.
QString Given(const char* variable) {
    const QString value = qEnvironmentVariable(variable);
    if (value.isEmpty()) {
        qFatal("%s is not set", variable);
    }
    return value;
}

// The texts of the print windows that are shown.
QStringList ShownPrintWindows() {
    QStringList texts;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* progress = qobject_cast<QProgressDialog*>(widget);
        if (progress != nullptr && progress->isVisible() &&
            progress->objectName() == QLatin1String("PrintProgress")) {
            texts << progress->labelText();
        }
    }
    return texts;
}

bool CupsIsLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libcups");
}

} // namespace

class PrintTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        vq::app::PrepareApplication();
        // A steady text cursor: a blinking one would make two images of the window differ by
        // the moment each is taken, now that the print ends later than the click.
        QApplication::setCursorFlashTime(0);
    }
    void init();
    void cleanup();

    void theWindowsOpenWithoutLoadingCups();
    void bothWindowsPrintWithoutAMessage();
    void aStoppedQueueHoldsTheJobWithANotice();
    void aRefusedJobIsReportedAndItsPageCanBeSaved();
    void aJobAbortedByThePrinterIsReported();
    void aStoppedServerIsReportedWhileTheWindowAnswers();
    void cancelEndsAStalledPrintWithoutAMessage();
    void anUploadBrokenOffIsReported();
    void theServerGoingAwayBetweenTwoPrintsIsReported();
    void noServerIsReported();

private:
    QPushButton* button(vq::forms::Form& form, const char* name) const {
        auto* found = form.Window()->findChild<QPushButton*>(QString::fromLatin1(name));
        if (found == nullptr) {
            qFatal("no button %s", name);
        }
        return found;
    }
    // Shows the main window with the proposals for 16 MHz and 500000 Bd listed.
    void showCalculatedMainWindow();
    // Clicks Print Me ! on the main window and waits for the print to end; whether the window
    // stays loaded and looks as before.
    bool printMainWindowLeavesItAsItWas();
    // Prints the main window and waits for the one fault that it must report.
    QString printMainWindowReportsAFault();

    std::unique_ptr<vq::ui::HelpMsg> helpMsg_;
    std::unique_ptr<vq::ui::BitTimingDetails> details_;
    std::unique_ptr<vq::ui::Form1> form1_;
    QStringList reportedErrors_;
    // The print windows still shown when a fault was reported: none may cover its message.
    int printWindowsAtReport_ = 0;
};

void PrintTest::init() {
    reportedErrors_.clear();
    printWindowsAtReport_ = 0;
    helpMsg_ = std::make_unique<vq::ui::HelpMsg>(vq::app::kHelpMsgEventWiring);
    details_ = std::make_unique<vq::ui::BitTimingDetails>(vq::app::kBitTimingDetailsEventWiring);
    form1_ = std::make_unique<vq::ui::Form1>(vq::app::kForm1EventWiring, *helpMsg_, *details_);
    for (vq::forms::Form* form : {static_cast<vq::forms::Form*>(form1_.get()),
                                  static_cast<vq::forms::Form*>(helpMsg_.get())}) {
        form->SetErrorReporter([this](const QString& message) {
            reportedErrors_ << message;
            printWindowsAtReport_ += static_cast<int>(ShownPrintWindows().size());
        });
    }
}

void PrintTest::cleanup() {
    form1_.reset();
    details_.reset();
    helpMsg_.reset();
}

void PrintTest::showCalculatedMainWindow() {
    form1_->Show();
    QVERIFY(QTest::qWaitForWindowActive(form1_->Window()));
    button(*form1_, "Calculate")->click();
}

bool PrintTest::printMainWindowLeavesItAsItWas() {
    // The first grab of a window that has just been shown can differ from later ones by a
    // level of grey at the edges of its text, so the image compared with is a later one.
    form1_->Window()->grab();
    const QImage before = form1_->Window()->grab().toImage();
    button(*form1_, "PrintMe")->click();
    // The print window, if the print lasted long enough to show it, goes as well.
    QWidget* window = form1_->Window();
    if (!QTest::qWaitFor(
            [window] {
                return !vq::forms::PrintUnderWay() &&
                       window->findChildren<QProgressDialog*>().isEmpty();
            },
            kPrintEndsMs)) {
        qWarning("the print did not end");
        return false;
    }
    if (!form1_->IsLoaded()) {
        qWarning("the print unloaded the window");
        return false;
    }
    // After a message box, a window manager gives the activation back; the offscreen platform
    // has none, so the test does.
    form1_->Window()->activateWindow();
    if (!QTest::qWaitForWindowActive(form1_->Window())) {
        qWarning("the window was not active again");
        return false;
    }
    if (form1_->Window()->grab().toImage() != before) {
        qWarning("the window looks different after the print");
        return false;
    }
    return true;
}

QString PrintTest::printMainWindowReportsAFault() {
    showCalculatedMainWindow();
    if (!printMainWindowLeavesItAsItWas()) {
        return QStringLiteral("(see the warning above)");
    }
    Log(reportedErrors_);
    if (printWindowsAtReport_ != 0) {
        return QStringLiteral("(the print window was still shown when the fault was reported)");
    }
    return reportedErrors_.size() == 1
               ? reportedErrors_.first()
               : QStringLiteral("(%1 faults reported)").arg(reportedErrors_.size());
}

void PrintTest::theWindowsOpenWithoutLoadingCups() {
    showCalculatedMainWindow();
    helpMsg_->Show();
    QVERIFY(QTest::qWaitForWindowActive(helpMsg_->Window()));
    QVERIFY(!CupsIsLoaded());
}

// The help dialog's print is asked for while the main window's is under way: it waits for it.
void PrintTest::bothWindowsPrintWithoutAMessage() {
    showCalculatedMainWindow();
    button(*form1_, "PrintMe")->click();
    QVERIFY(vq::forms::PrintUnderWay());
    helpMsg_->Show();
    QVERIFY(QTest::qWaitForWindowActive(helpMsg_->Window()));
    button(*helpMsg_, "PrintMe")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!vq::forms::PrintUnderWay(), kPrintEndsMs);
    Log(reportedErrors_);
    QCOMPARE(reportedErrors_, QStringList());
    QVERIFY(CupsIsLoaded());
    QVERIFY2(helpMsg_->IsLoaded(), "printing leaves the dialog open");
    QCOMPARE(ShownPrintWindows(), QStringList());
}

// The queue is stopped: the job waits there, which is no fault; the print window says so.
void PrintTest::aStoppedQueueHoldsTheJobWithANotice() {
    showCalculatedMainWindow();
    button(*form1_, "PrintMe")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!vq::forms::PrintUnderWay(), kPrintEndsMs);
    Log(reportedErrors_);
    QCOMPARE(reportedErrors_, QStringList());
    const QStringList notices = ShownPrintWindows();
    qInfo("shown: %s", qPrintable(notices.join(QLatin1Char('\n'))));
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices.first().contains(QStringLiteral("which is stopped")),
             qPrintable(notices.first()));
    // Held is not printed: no bar shows it done (or under way).
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("PrintProgress") && widget->isVisible()) {
            for (const QProgressBar* bar : widget->findChildren<QProgressBar*>()) {
                QVERIFY2(!bar->isVisible(), qPrintable(bar->text()));
            }
        }
    }
}

// The queue rejects jobs with a reason of its own. The message box names it and offers the PDF
// file, which the script compares with the page printed before.
void PrintTest::aRefusedJobIsReportedAndItsPageCanBeSaved() {
    const QString savedPdf = Given("SAVED_PDF");
    const QString reason = Given("REJECT_REASON");
    form1_->SetErrorReporter({});
    QStringList suggestedPaths;
    form1_->SetPdfFileChooser([&](QWidget*, const QString& suggestedPath) {
        suggestedPaths << suggestedPath;
        return savedPdf;
    });
    showCalculatedMainWindow();

    QString shownMessage;
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !shownMessage.isEmpty()) {
            return;
        }
        shownMessage = box->text();
        qInfo("shown: %s", qPrintable(shownMessage));
        box->findChild<QPushButton*>(QStringLiteral("SaveAsPdf"))->click();
    });
    answer.start(10);
    QVERIFY(printMainWindowLeavesItAsItWas());
    QVERIFY2(shownMessage.contains(QStringLiteral("does not take jobs: ") + reason),
             qPrintable(shownMessage));
    QCOMPARE(suggestedPaths.size(), 1);
    QVERIFY2(suggestedPaths.first().endsWith(form1_->Window()->windowTitle() + ".pdf"),
             qPrintable(suggestedPaths.first()));
    QVERIFY(QFile::exists(savedPdf));
}

// The queue's backend fails, so the server aborts the job after it has accepted it.
void PrintTest::aJobAbortedByThePrinterIsReported() {
    const QString fault = printMainWindowReportsAFault();
    QVERIFY2(fault.contains(QStringLiteral("as aborted (")), qPrintable(fault));
}

// The server is stopped (SIGSTOP) during the print: the print window shows the print, the window
// goes on answering (the script pings it meanwhile), and the user is told once the bound passes.
void PrintTest::aStoppedServerIsReportedWhileTheWindowAnswers() {
    const pid_t server = Given("PRINT_SERVER_PID").toInt();
    showCalculatedMainWindow();
    QCOMPARE(kill(server, SIGSTOP), 0);
    QElapsedTimer elapsed;
    elapsed.start();
    button(*form1_, "PrintMe")->click();
    QTRY_COMPARE(ShownPrintWindows().size(), 1);
    qInfo("shown while waiting: %s", qPrintable(ShownPrintWindows().first()));
    QTRY_VERIFY_WITH_TIMEOUT(!vq::forms::PrintUnderWay(), kPrintEndsMs);
    qInfo("told after %lld ms", static_cast<long long>(elapsed.elapsed()));
    QCOMPARE(kill(server, SIGCONT), 0);
    Log(reportedErrors_);
    QCOMPARE(reportedErrors_.size(), 1);
    QVERIFY2(reportedErrors_.first().contains(QStringLiteral("did not answer within")),
             qPrintable(reportedErrors_.first()));
    QCOMPARE(ShownPrintWindows(), QStringList());
}

// Cancel in the print window ends the print at once: had it waited for the bound, the stalled
// server would have been reported.
void PrintTest::cancelEndsAStalledPrintWithoutAMessage() {
    const pid_t server = Given("PRINT_SERVER_PID").toInt();
    showCalculatedMainWindow();
    QCOMPARE(kill(server, SIGSTOP), 0);
    button(*form1_, "PrintMe")->click();
    QProgressDialog* progress = nullptr;
    QTRY_VERIFY((progress = form1_->Window()->findChild<QProgressDialog*>()) != nullptr &&
                progress->isVisible());
    QPushButton* cancel = progress->findChild<QPushButton*>();
    QVERIFY2(cancel != nullptr, "the print window has a Cancel button");
    cancel->click();
    QTRY_VERIFY_WITH_TIMEOUT(!vq::forms::PrintUnderWay(), kPrintEndsMs);
    QCOMPARE(kill(server, SIGCONT), 0);
    QCOMPARE(reportedErrors_, QStringList());
    QCOMPARE(ShownPrintWindows(), QStringList());
}

// The script's relay kills the server once part of the page has passed. The reason given is the
// connection's, never an IPP status of success (CUPS keeps "successful-ok" from before).
void PrintTest::anUploadBrokenOffIsReported() {
    const QString fault = printMainWindowReportsAFault();
    QVERIFY2(fault.contains(QStringLiteral("broke off while the page was being sent")),
             qPrintable(fault));
    QVERIFY2(!fault.contains(QStringLiteral("successful")), qPrintable(fault));
}

void PrintTest::theServerGoingAwayBetweenTwoPrintsIsReported() {
    const pid_t server = Given("PRINT_SERVER_PID").toInt();
    showCalculatedMainWindow();
    QVERIFY(printMainWindowLeavesItAsItWas());
    Log(reportedErrors_);
    QCOMPARE(reportedErrors_, QStringList());

    QCOMPARE(kill(server, SIGTERM), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!ServerListens(), 10000);
    QVERIFY(printMainWindowLeavesItAsItWas());
    Log(reportedErrors_);
    QCOMPARE(reportedErrors_.size(), 1);
    QVERIFY2(reportedErrors_.first().contains(QStringLiteral("no print service is running")),
             qPrintable(reportedErrors_.first()));
}

void PrintTest::noServerIsReported() {
    const QString fault = printMainWindowReportsAFault();
    QVERIFY2(fault.contains(QStringLiteral("no print service is running")), qPrintable(fault));
}

QTEST_MAIN(PrintTest)
#include "print_test.moc"
