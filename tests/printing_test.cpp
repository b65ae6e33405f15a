// A print that fails, on a small form of its own, with no print service to reach: the message
// box offers to save the window as a PDF file instead, and the file dialog is replaced by a
// function that answers as the user would.
#include "runtime/forms/controls.h"
#include "runtime/forms/form.h"
#include "runtime/forms/printing.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <functional>
#include <span>

namespace {

using vq::forms::Event;
using vq::forms::EventBinding;

class PrintableForm : public vq::forms::Form {
public:
    PrintableForm();

    void PrintMe_Click() { PrintForm(); }

protected:
    void CreateControls(QWidget& window) override {
        vq::forms::CreateCommandButton(window, "PrintMe", "Print Me !", QRect(10, 10, 80, 25),
                                       0x80000005, QStringLiteral("Print Me !"));
    }
};

constexpr std::array<EventBinding<PrintableForm>, 1> kWiring{{
    {"PrintMe", Event::Click, &PrintableForm::PrintMe_Click},
}};

PrintableForm::PrintableForm()
    : Form(*this, std::span<const EventBinding<PrintableForm>>(kWiring),
           {.kind = vq::forms::WindowFrame::Kind::Main,
            .name = "PrintableForm",
            .caption = "Printable form",
            .clientArea = QRect(0, 0, 200, 100),
            .minimiseButton = false,
            .underlinedFont = false}) {}

// Answers the message boxes that appear, in order, by pressing the named button of each, and
// keeps their texts.
class BoxAnswers : public QObject {
public:
    explicit BoxAnswers(QStringList buttons)
        : buttons_(std::move(buttons)) {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, &BoxAnswers::answer);
        timer_.start();
    }

    QStringList texts;

private:
    void answer() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible() || buttons_.isEmpty()) {
            return;
        }
        texts << box->text();
        const QString name = buttons_.takeFirst();
        QAbstractButton* button = box->findChild<QPushButton*>(name);
        if (button == nullptr) {
            button = name == QLatin1String("Close") ? box->button(QMessageBox::Close)
                                                    : box->button(QMessageBox::Ok);
        }
        button->click();
    }

    QStringList buttons_;
    QTimer timer_;
};

} // namespace

class PrintingTest : public QObject {
    Q_OBJECT

private slots:
    void theFailedPrintOffersAPdfFile_data();
    void theFailedPrintOffersAPdfFile();
};

void PrintingTest::theFailedPrintOffersAPdfFile_data() {
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("chosenFile");
    QTest::addColumn<bool>("fileWritten");
    QTest::addColumn<int>("boxes");

    QTest::newRow("the message closed: no file dialog, no file")
        << QStringList{"Close"} << QString() << false << 1;
    QTest::newRow("the file dialog cancelled: no file")
        << QStringList{"SaveAsPdf"} << QString() << false << 1;
    QTest::newRow("a file chosen: the page is written there")
        << QStringList{"SaveAsPdf"} << QStringLiteral("window.pdf") << true << 1;
    QTest::newRow("a file that cannot be written: a second message, no file")
        << QStringList{"SaveAsPdf", "Ok"} << QStringLiteral("no-such-folder/window.pdf") << false
        << 2;
}

void PrintingTest::theFailedPrintOffersAPdfFile() {
    QFETCH(QStringList, buttons);
    QFETCH(QString, chosenFile);
    QFETCH(bool, fileWritten);
    QFETCH(int, boxes);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString chosenPath = chosenFile.isEmpty() ? QString() : folder.filePath(chosenFile);
    PrintableForm form;
    QStringList suggestedPaths;
    form.SetPdfFileChooser([&](QWidget*, const QString& suggestedPath) {
        suggestedPaths << suggestedPath;
        return chosenPath;
    });
    form.Show();
    QVERIFY(QTest::qWaitForWindowExposed(form.Window()));

    BoxAnswers answers(buttons);
    form.Window()->findChild<QPushButton*>(QStringLiteral("PrintMe"))->click();

    // The print ends on its own thread; its fault arrives afterwards.
    QTRY_COMPARE(answers.texts.size(), boxes);
    QTRY_VERIFY(!vq::forms::PrintUnderWay());
    // CTest points CUPS_SERVER at a socket where no server listens.
    QVERIFY2(answers.texts.first().startsWith(QStringLiteral("The window cannot be printed")),
             qPrintable(answers.texts.first()));
    if (boxes == 2) {
        QVERIFY2(answers.texts.last().contains(QStringLiteral("could not be saved")),
                 qPrintable(answers.texts.last()));
    }
    if (buttons.first() == QLatin1String("SaveAsPdf")) {
        QCOMPARE(suggestedPaths.size(), 1);
        QVERIFY2(suggestedPaths.first().endsWith(QStringLiteral("/Printable form.pdf")),
                 qPrintable(suggestedPaths.first()));
    } else {
        QCOMPARE(suggestedPaths, QStringList());
    }
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
             fileWritten ? QStringList{chosenFile} : QStringList());
    if (fileWritten) {
        QFile pdf(chosenPath);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.readAll().startsWith("%PDF-"));
    }
    QVERIFY(form.IsLoaded());
}

QTEST_MAIN(PrintingTest)
#include "printing_test.moc"
