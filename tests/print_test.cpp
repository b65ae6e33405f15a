// Print Me ! of both windows against the default printer of the running CUPS server. The
// calling script provides the server and its queue and checks what arrives there.
#include "app/application.h"

#include <QPushButton>
#include <QtTest>

class PrintTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { vq::app::PrepareApplication(); }
    void bothWindowsPrintWithoutAnError();
};

void PrintTest::bothWindowsPrintWithoutAnError() {
    QStringList reportedErrors;
    vq::ui::HelpMsg helpMsg(vq::app::kHelpMsgEventWiring);
    vq::ui::BitTimingDetails details(vq::app::kBitTimingDetailsEventWiring);
    vq::ui::Form1 form1(vq::app::kForm1EventWiring, helpMsg, details);
    form1.SetErrorReporter([&](const QString& message) { reportedErrors << message; });
    helpMsg.SetErrorReporter([&](const QString& message) { reportedErrors << message; });

    form1.Show();
    QVERIFY(QTest::qWaitForWindowActive(form1.Window()));
    form1.Window()->findChild<QPushButton*>(QStringLiteral("Calculate"))->click();
    form1.Window()->findChild<QPushButton*>(QStringLiteral("PrintMe"))->click();
    QCOMPARE(reportedErrors, QStringList());

    helpMsg.Show();
    QVERIFY(QTest::qWaitForWindowActive(helpMsg.Window()));
    helpMsg.Window()->findChild<QPushButton*>(QStringLiteral("PrintMe"))->click();
    QCOMPARE(reportedErrors, QStringList());
    QVERIFY2(helpMsg.IsLoaded(), "printing leaves the dialog open");
}

QTEST_MAIN(PrintTest)
#include "print_test.moc"
