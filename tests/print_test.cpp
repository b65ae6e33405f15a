// Print Me ! of both windows against the default printer of a running CUPS server. The calling
// script provides the server and its queue, puts the queue into the state that each case
// needs, runs the case's test functions by name, and checks what arrives in the queue.
#include "app/application.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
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

bool CupsIsLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libcups");
}

} // namespace

class PrintTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { vq::app::PrepareApplication(); }
    void init();
    void cleanup();

    void theWindowsOpenWithoutLoadingCups();
    void bothWindowsPrintWithoutAMessage();
    void aRefusedJobIsReportedAndItsPageCanBeSaved();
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
    // Clicks Print Me ! on the main window; whether the window stays loaded and looks as before.
    bool printMainWindowLeavesItAsItWas();

    std::unique_ptr<vq::ui::HelpMsg> helpMsg_;
    std::unique_ptr<vq::ui::BitTimingDetails> details_;
    std::unique_ptr<vq::ui::Form1> form1_;
    QStringList reportedErrors_;
};

void PrintTest::init() {
    reportedErrors_.clear();
    helpMsg_ = std::make_unique<vq::ui::HelpMsg>(vq::app::kHelpMsgEventWiring);
    details_ = std::make_unique<vq::ui::BitTimingDetails>(vq::app::kBitTimingDetailsEventWiring);
    form1_ = std::make_unique<vq::ui::Form1>(vq::app::kForm1EventWiring, *helpMsg_, *details_);
    for (vq::forms::Form* form : {static_cast<vq::forms::Form*>(form1_.get()),
                                  static_cast<vq::forms::Form*>(helpMsg_.get())}) {
        form->SetErrorReporter([this](const QString& message) { reportedErrors_ << message; });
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
    if (!form1_->IsLoaded()) {
        return false;
    }
    // After a message box, a window manager gives the activation back; the offscreen platform
    // has none, so the test does.
    form1_->Window()->activateWindow();
    return QTest::qWaitForWindowActive(form1_->Window()) &&
           form1_->Window()->grab().toImage() == before;
}

void PrintTest::theWindowsOpenWithoutLoadingCups() {
    showCalculatedMainWindow();
    helpMsg_->Show();
    QVERIFY(QTest::qWaitForWindowActive(helpMsg_->Window()));
    QVERIFY(!CupsIsLoaded());
}

void PrintTest::bothWindowsPrintWithoutAMessage() {
    showCalculatedMainWindow();
    QVERIFY(printMainWindowLeavesItAsItWas());
    QCOMPARE(reportedErrors_, QStringList());
    QVERIFY(CupsIsLoaded());

    helpMsg_->Show();
    QVERIFY(QTest::qWaitForWindowActive(helpMsg_->Window()));
    button(*helpMsg_, "PrintMe")->click();
    QCOMPARE(reportedErrors_, QStringList());
    QVERIFY2(helpMsg_->IsLoaded(), "printing leaves the dialog open");
}

// The queue rejects jobs. The message box names CUPS's reason and offers the PDF file, which
// the script compares with the page printed before.
void PrintTest::aRefusedJobIsReportedAndItsPageCanBeSaved() {
    const QString savedPdf = qEnvironmentVariable("SAVED_PDF");
    QVERIFY2(!savedPdf.isEmpty(), "SAVED_PDF names where the offered PDF file goes");
    form1_->SetErrorReporter({});
    QStringList suggestedPaths;
    form1_->SetPdfFileChooser([&](QWidget*, const QString& suggestedPath) {
        suggestedPaths << suggestedPath;
        return savedPdf;
    });
    showCalculatedMainWindow();

    QString shownMessage;
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr);
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        shownMessage = box->text();
        qInfo("shown: %s", qPrintable(shownMessage));
        box->findChild<QPushButton*>(QStringLiteral("SaveAsPdf"))->click();
    });
    QVERIFY(printMainWindowLeavesItAsItWas());
    QVERIFY2(shownMessage.contains(QStringLiteral("is not accepting jobs")),
             qPrintable(shownMessage));
    QCOMPARE(suggestedPaths.size(), 1);
    QVERIFY2(suggestedPaths.first().endsWith(form1_->Window()->windowTitle() + ".pdf"),
             qPrintable(suggestedPaths.first()));
    QVERIFY(QFile::exists(savedPdf));
}

void PrintTest::theServerGoingAwayBetweenTwoPrintsIsReported() {
    const pid_t server = qEnvironmentVariableIntValue("PRINT_SERVER_PID");
    QVERIFY2(server > 0, "PRINT_SERVER_PID names the server to stop");
    showCalculatedMainWindow();
    QVERIFY(printMainWindowLeavesItAsItWas());
    QCOMPARE(reportedErrors_, QStringList());

    QCOMPARE(kill(server, SIGTERM), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!ServerListens(), 10000);
    QVERIFY(printMainWindowLeavesItAsItWas());
    Log(reportedErrors_);
    QCOMPARE(reportedErrors_.size(), 1);
    QVERIFY2(reportedErrors_.first().contains(QStringLiteral("print service does not answer")),
             qPrintable(reportedErrors_.first()));
}

void PrintTest::noServerIsReported() {
    showCalculatedMainWindow();
    QVERIFY(printMainWindowLeavesItAsItWas());
    Log(reportedErrors_);
    QCOMPARE(reportedErrors_.size(), 1);
    QVERIFY2(reportedErrors_.first().contains(QStringLiteral("print service does not answer")),
             qPrintable(reportedErrors_.first()));
}

QTEST_MAIN(PrintTest)
#include "print_test.moc"
