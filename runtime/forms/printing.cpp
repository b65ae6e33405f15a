#include "runtime/forms/printing.h"

#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QWidget>

#include <cups/cups.h>
#include <dlfcn.h>
#include <sys/socket.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

namespace vq::forms {
namespace {

// Every text that printing shows the user.
namespace text {

const char* const kNotLoaded = "The window is not loaded, so it cannot be printed.";
const char* const kNoDefaultPrinter =
    "No default printer is set up, so the window cannot be printed.";
const char* const kPageNotDrawn = "The window's image could not be laid out on a page.";
const QString kSaveInstead = QStringLiteral("You can save the window as a PDF file instead.");
const QString kSaveButton = QStringLiteral("Save as PDF…");
const QString kSaveDialogTitle = QStringLiteral("Save the window as a PDF file");
const QString kPdfFilter = QStringLiteral("PDF files (*.pdf)");

std::string CupsMissing(const char* reason) {
    return std::string("The window cannot be printed: the printing library could not be "
                       "loaded (") +
           reason + ").";
}

std::string NoPrintService(const char* reason) {
    return std::string("The window cannot be printed: the print service does not answer (") +
           reason + ").";
}

// `reason` is CUPS's own sentence, such as "Destination "PDF" is not accepting jobs.".
std::string JobRefused(const char* reason) {
    return std::string("The window was not printed. ") + reason;
}

std::string PdfNotWritten(const QString& path, const QString& reason) {
    return "The PDF file \"" + path.toStdString() +
           "\" could not be written: " + reason.toStdString() + ".";
}

} // namespace text

// The CUPS functions that printing uses, taken from libcups when the first print needs them.
struct Cups {
    decltype(&::cupsGetNamedDest) getNamedDest;
    decltype(&::cupsFreeDests) freeDests;
    decltype(&::cupsLastErrorString) lastErrorString;
    decltype(&::cupsCopyDestInfo) copyDestInfo;
    decltype(&::cupsFreeDestInfo) freeDestInfo;
    decltype(&::cupsGetOption) getOption;
    decltype(&::cupsFindDestDefault) findDestDefault;
    decltype(&::ippGetString) getString;
    decltype(&::cupsGetDestMediaByName) getDestMediaByName;
    decltype(&::cupsCreateJob) createJob;
    decltype(&::cupsStartDocument) startDocument;
    decltype(&::cupsWriteRequestData) writeRequestData;
    decltype(&::cupsFinishDocument) finishDocument;
    decltype(&::cupsCancelJob2) cancelJob;
    decltype(&::cupsServer) server;
    decltype(&::ippPort) port;
    decltype(&::cupsEncryption) encryption;
    decltype(&::httpConnect2) connect;
    decltype(&::httpClose) close;
};

// Loads libcups once; it stays loaded for the rest of the run.
Cups LoadCups() {
    void* library = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        throw WindowError(text::CupsMissing(dlerror()));
    }
    const auto resolve = [library](auto& function, const char* name) {
        function =
            reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
        if (function == nullptr) {
            throw WindowError(text::CupsMissing(dlerror()));
        }
    };
    Cups cups{};
    resolve(cups.getNamedDest, "cupsGetNamedDest");
    resolve(cups.freeDests, "cupsFreeDests");
    resolve(cups.lastErrorString, "cupsLastErrorString");
    resolve(cups.copyDestInfo, "cupsCopyDestInfo");
    resolve(cups.freeDestInfo, "cupsFreeDestInfo");
    resolve(cups.getOption, "cupsGetOption");
    resolve(cups.findDestDefault, "cupsFindDestDefault");
    resolve(cups.getString, "ippGetString");
    resolve(cups.getDestMediaByName, "cupsGetDestMediaByName");
    resolve(cups.createJob, "cupsCreateJob");
    resolve(cups.startDocument, "cupsStartDocument");
    resolve(cups.writeRequestData, "cupsWriteRequestData");
    resolve(cups.finishDocument, "cupsFinishDocument");
    resolve(cups.cancelJob, "cupsCancelJob2");
    resolve(cups.server, "cupsServer");
    resolve(cups.port, "ippPort");
    resolve(cups.encryption, "cupsEncryption");
    resolve(cups.connect, "httpConnect2");
    resolve(cups.close, "httpClose");
    return cups;
}

const Cups& TheCups() {
    static const Cups cups = LoadCups();
    return cups;
}

bool Failed(ipp_status_t status) {
    return status > IPP_STATUS_OK_CONFLICTING;
}

// The page when the printer names none, or no printer was reached: the paper of the user's
// locale with a margin that most printers can print within.
QPageLayout LocalePage() {
    const QPageSize paper(QLocale::system().measurementSystem() == QLocale::ImperialUSSystem
                              ? QPageSize::Letter
                              : QPageSize::A4);
    return QPageLayout(paper, QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

// The printer's default paper with its printable area; CUPS gives them in 1/100 mm. The
// paper is the user's own default for the printer if one is set, else the printer's.
// (cupsGetDestMediaDefault would fall back to US Letter instead of asking the printer.)
QPageLayout PrinterPage(const Cups& cups, cups_dest_t& printer) {
    const std::unique_ptr<cups_dinfo_t, decltype(cups.freeDestInfo)> info(
        cups.copyDestInfo(CUPS_HTTP_DEFAULT, &printer), cups.freeDestInfo);
    if (info == nullptr) {
        return LocalePage();
    }
    const char* paper = cups.getOption("media", printer.num_options, printer.options);
    if (paper == nullptr) {
        ipp_attribute_t* printerDefault =
            cups.findDestDefault(CUPS_HTTP_DEFAULT, &printer, info.get(), "media");
        paper = printerDefault == nullptr ? nullptr : cups.getString(printerDefault, 0, nullptr);
    }
    cups_size_t media{};
    if (paper == nullptr ||
        cups.getDestMediaByName(CUPS_HTTP_DEFAULT, &printer, info.get(), paper,
                                CUPS_MEDIA_FLAGS_DEFAULT, &media) == 0 ||
        media.width <= 0 || media.length <= 0) {
        return LocalePage();
    }
    const auto mm = [](int hundredths) { return hundredths / 100.0; };
    return QPageLayout(QPageSize(QSizeF(mm(media.width), mm(media.length)), QPageSize::Millimeter,
                                 QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait,
                       QMarginsF(mm(media.left), mm(media.top), mm(media.right), mm(media.bottom)),
                       QPageLayout::Millimeter);
}

// The one page that both a print and a saved PDF file hold: the window's image at its screen
// size (96 dots per inch), shrunk only if the printable area is smaller, at the area's top left.
QByteArray PdfPage(const QImage& image, const QPageLayout& page, const QString& title) {
    constexpr int kDotsPerInch = 1200;
    constexpr double kScreenDotsPerInch = 96.0;
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(title);
    writer.setCreator(QGuiApplication::applicationDisplayName());
    writer.setResolution(kDotsPerInch);
    writer.setPageLayout(page);
    QPainter painter;
    if (!painter.begin(&writer)) {
        throw WindowError(text::kPageNotDrawn);
    }
    const QRectF area = writer.pageLayout().paintRectPixels(kDotsPerInch);
    const double screenScale = kDotsPerInch / (kScreenDotsPerInch * image.devicePixelRatio());
    const double scale =
        std::min({screenScale, area.width() / image.width(), area.height() / image.height()});
    painter.drawImage(QRectF(0, 0, image.width() * scale, image.height() * scale), image,
                      QRectF(image.rect()));
    if (!painter.end()) {
        throw WindowError(text::kPageNotDrawn);
    }
    return pdf;
}

// Sends the page to `printer` as one job. The job's own answer counts: a refused job, or one
// that breaks off, raises a fault with CUPS's reason and is cancelled so that no part of it
// stays queued.
void SubmitJob(const Cups& cups, const cups_dest_t& printer, const QByteArray& pdf,
               const QString& title, const QImage& image, const QPageLayout& page) {
    const QByteArray name = title.toUtf8();
    const int job = cups.createJob(CUPS_HTTP_DEFAULT, printer.name, name.constData(),
                                   printer.num_options, printer.options);
    if (job == 0) {
        throw PrintError(text::JobRefused(cups.lastErrorString()), image, page, title);
    }
    const bool sent =
        cups.startDocument(CUPS_HTTP_DEFAULT, printer.name, job, name.constData(), CUPS_FORMAT_PDF,
                           1) == HTTP_STATUS_CONTINUE &&
        cups.writeRequestData(CUPS_HTTP_DEFAULT, pdf.constData(),
                              static_cast<std::size_t>(pdf.size())) == HTTP_STATUS_CONTINUE;
    const ipp_status_t finished = cups.finishDocument(CUPS_HTTP_DEFAULT, printer.name);
    if (!sent || Failed(finished)) {
        const std::string reason = cups.lastErrorString();
        // The fault is reported either way; a cancel that fails as well adds nothing to it.
        cups.cancelJob(CUPS_HTTP_DEFAULT, printer.name, job, 0);
        throw PrintError(text::JobRefused(reason.c_str()), image, page, title);
    }
}

// Why there is no default printer: CUPS answers "no default destination" alike when it knows
// none and when its server does not answer at all, so the server is asked once more.
std::string NoDefaultPrinter(const Cups& cups) {
    constexpr int kTimeoutMilliseconds = 5000;
    http_t* server = cups.connect(cups.server(), cups.port(), nullptr, AF_UNSPEC, cups.encryption(),
                                  1, kTimeoutMilliseconds, nullptr);
    if (server == nullptr) {
        return text::NoPrintService(cups.lastErrorString());
    }
    cups.close(server);
    return text::kNoDefaultPrinter;
}

void PrintImage(const QImage& image, const QString& title) {
    const Cups* cups = nullptr;
    try {
        cups = &TheCups();
    } catch (const WindowError& fault) {
        throw PrintError(fault.what(), image, LocalePage(), title);
    }
    const std::unique_ptr<cups_dest_t, std::function<void(cups_dest_t*)>> printer(
        cups->getNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr),
        [cups](cups_dest_t* dest) { cups->freeDests(1, dest); });
    if (printer == nullptr) {
        throw PrintError(NoDefaultPrinter(*cups), image, LocalePage(), title);
    }
    const QPageLayout page = PrinterPage(*cups, *printer);
    SubmitJob(*cups, *printer, PdfPage(image, page, title), title, image, page);
}

QString SuggestedPdfPath(const QString& title) {
    QString fileName = title;
    fileName.replace(QLatin1Char('/'), QLatin1Char('-'));
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) {
        folder = QDir::homePath();
    }
    return QDir(folder).filePath(fileName + QStringLiteral(".pdf"));
}

} // namespace

PrintError::PrintError(const std::string& message, const QImage& image, const QPageLayout& page,
                       const QString& title)
    : WindowError(message)
    , document_(std::make_shared<const Document>(Document{image, page, title})) {}

void PrintWindow(QWidget* window) {
    if (window == nullptr) {
        throw WindowError(text::kNotLoaded);
    }
    PrintImage(window->grab().toImage(), window->windowTitle());
}

void SaveImageAsPdf(const QImage& image, const QPageLayout& page, const QString& title,
                    const QString& path) {
    const QByteArray pdf = PdfPage(image, page, title);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit()) {
        throw WindowError(text::PdfNotWritten(path, file.errorString()));
    }
}

QString ChoosePdfFile(QWidget* parent, const QString& suggestedPath) {
    QFileDialog dialog(parent, text::kSaveDialogTitle, suggestedPath, text::kPdfFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

void ReportPrintError(QWidget* parent, const QString& caption, const PrintError& fault,
                      const PdfFileChooser& choosePdfFile) {
    QMessageBox box(QMessageBox::Critical, caption,
                    QString::fromUtf8(fault.what()), QMessageBox::Close, parent);
    box.setInformativeText(text::kSaveInstead);
    QPushButton* save = box.addButton(text::kSaveButton, QMessageBox::AcceptRole);
    save->setObjectName(QStringLiteral("SaveAsPdf"));
    box.setDefaultButton(QMessageBox::Close);
    box.exec();
    if (box.clickedButton() != save) {
        return;
    }
    const QString path = choosePdfFile(parent, SuggestedPdfPath(fault.Title()));
    if (path.isEmpty()) {
        return;
    }
    try {
        SaveImageAsPdf(fault.Image(), fault.Page(), fault.Title(), path);
    } catch (const WindowError& saveFault) {
        QMessageBox::critical(parent, caption, QString::fromUtf8(saveFault.what()));
    }
}

} // namespace vq::forms
