// A print that fails, on a small form of its own, with no print service to reach: the message
// box offers to save the window as a PDF file instead, and the file dialog is replaced by a
// function that answers as the user would. A PDF file that cannot be written whole leaves the
// file it would replace as it was.
#include "runtime/forms/controls.h"
#include "runtime/forms/form.h"
#include "runtime/forms/printing.h"

#include "full_disk.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <functional>
#include <optional>
#include <span>

namespace {

using vq::forms::Event;
using vq::forms::EventBinding;

// Plays a failing print through a real event loop: the click on PrintMe starts PrintForm, while a
// BoxAnswers object polls for each message box, records it and presses the next button on its
// list. The test waits until enough texts are recorded and no print is under way, then checks the
// folder. The second test needs no form: it calls SaveImageAsPdf directly under a file size limit
// or on a filled disk, and compares the folder and the old file with what they were.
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

// The table takes the address of a member function and the constructor takes the table, so both
// stand below the class. "PrintMe" is also the name given in CreateControls and the one that the
// test looks up: change them together.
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
    // Polling starts here, so the object must exist before the click that leads to the first box.
    // A timer also fires while a box runs an event loop of its own.
    explicit BoxAnswers(QStringList buttons)
        : buttons_(std::move(buttons)) {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, &BoxAnswers::answer);
        timer_.start();
    }

    // One entry for each answered box, so the size tells the test how far the dialogue has come.
    QStringList texts;
    // How many of the boxes had a print window still shown beside them.
    int beside_print_window = 0;

private:
    void answer() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A box not yet visible is left for a later tick. Once the list is used up, a further box
        // is neither recorded nor pressed.
        if (box == nullptr || !box->isVisible() || buttons_.isEmpty()) {
            return;
        }
        texts << box->text();
        // Counted before the click, while the box is still up. The count rises by one for each
        // visible print window.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("PrintProgress") && widget->isVisible()) {
                ++beside_print_window;
            }
        }
        // Taken off the list before the click, so that an entry serves one box only, whatever the
        // click sets off.
        const QString name = buttons_.takeFirst();
        QAbstractButton* button = box->findChild<QPushButton*>(name);
        if (button == nullptr) {
            // Standard buttons are fetched by their role when no child has the name: "Close" gives
            // Close, any other name gives Ok. The box must have that button, as button() returns
            // null otherwise.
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
    void aPdfFileNotWrittenWholeLeavesTheOldOne_data();
    void aPdfFileNotWrittenWholeLeavesTheOldOne();
};

// Each row lists as many buttons as it expects boxes. An empty chosenFile stands for a cancelled
// file dialog; in the first row the dialog is not reached at all.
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
    // An empty name must stay empty: filePath() would turn it into a path in the folder, which is
    // no cancellation.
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
    QCOMPARE(answers.beside_print_window, 0);
    // CTest points CUPS_SERVER at a socket where no server listens.
    QVERIFY2(answers.texts.first().startsWith(QStringLiteral("The window cannot be printed")),
             qPrintable(answers.texts.first()));
    if (boxes == 2) {
        QVERIFY2(answers.texts.last().contains(QStringLiteral("could not be saved")),
                 qPrintable(answers.texts.last()));
    }
    if (buttons.first() == QLatin1String("SaveAsPdf")) {
        // Asked once even in the row whose file cannot be written: the second message leads to no
        // second choice.
        QCOMPARE(suggestedPaths.size(), 1);
        QVERIFY2(suggestedPaths.first().endsWith(QStringLiteral("/Printable form.pdf")),
                 qPrintable(suggestedPaths.first()));
    } else {
        QCOMPARE(suggestedPaths, QStringList());
    }
    // Folders are listed too, so a "no-such-folder" created on the way would show up here.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
             fileWritten ? QStringList{chosenFile} : QStringList());
    if (fileWritten) {
        QFile pdf(chosenPath);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.readAll().startsWith("%PDF-"));
    }
    QVERIFY(form.IsLoaded());
}

void PrintingTest::aPdfFileNotWrittenWholeLeavesTheOldOne_data() {
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<QString>("reason");
    // The reasons are the system's own error texts, compared word for word below.
    QTest::newRow("past the file size limit") << false << "File too large";
    QTest::newRow("on a full disk") << true << "No space left on device";
}

void PrintingTest::aPdfFileNotWrittenWholeLeavesTheOldOne() {
    QFETCH(bool, fullDisk);
    QFETCH(QString, reason);
    QTemporaryDir scratch;
    // Declared after scratch and so destroyed before it, while the folder still exists.
    const ScratchDisk disk(scratch, fullDisk);
    QVERIFY(disk.Made());
    // A refused mount says nothing about saving, so the row is skipped instead of failing.
    if (!disk.MountRefused().isEmpty()) {
        QSKIP(qPrintable(disk.MountRefused()));
    }
    const QString& folder = disk.Folder();
    const QString path = folder + QStringLiteral("/window.pdf");
    const QByteArray old = "%PDF-1.4 an older page\n";
    {
        // The block closes the file, which flushes the old page to disk before the disk is filled
        // or the limit is set.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(old) == old.size());
    }
    QStringList kept{QStringLiteral("window.pdf")};
    if (fullDisk) {
        QVERIFY(SmallTmpfs::Fill(folder + QStringLiteral("/filler")));
        // Put in front because the listing below is sorted by name: "filler" comes before
        // "window.pdf".
        kept.prepend(QStringLiteral("filler"));
    }
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QPageLayout page(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    QString fault;
    {
        // The limit's scope ends with the save, before the checks that follow. On the full disk it
        // stays unset, so that only the lack of space can stop the write.
        std::optional<FileSizeLimit> limit;
        if (!fullDisk) {
            limit.emplace(100);
        }
        try {
            vq::forms::SaveImageAsPdf(image, page, QStringLiteral("Printable form"), path);
        } catch (const vq::forms::WindowError& error) {
            // If nothing is thrown, fault stays empty and the comparison below fails, so a save
            // that wrongly succeeds is noticed as well.
            fault = QString::fromUtf8(error.what());
        }
    }
    QCOMPARE(fault, QStringLiteral("The PDF file \"%1\" could not be saved: %2; the file on disk "
                                   "is unchanged.")
                        .arg(path, reason));
    // Hidden files are included, so that a partly written file left under a hidden name would be
    // found.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), kept);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old);
}

QTEST_MAIN(PrintingTest)
#include "printing_test.moc"
