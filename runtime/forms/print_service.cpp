#include "runtime/forms/print_service.h"

#include "runtime/forms/form.h"
#include "runtime/forms/pdf_page.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cups/cups.h>
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <optional>
#include <system_error>
#include <type_traits>
#include <utility>

namespace vq::forms {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a wait inside CUPS looks at Cancel and its bound, in seconds.
constexpr double kWaitSliceSeconds = 0.1;
// Between two looks at an accepted job's state.
constexpr milliseconds kFollowInterval{300};
// The size of one piece of the page sent at a time.
constexpr std::size_t kUploadPiece = 64 * 1024;

long Seconds(milliseconds bound) {
    return static_cast<long>((bound.count() + 999) / 1000);
}

// Every text that the print thread shows the user.
namespace text {

const char* const kNoDefaultPrinter =
    "No default printer is set up, so the window cannot be printed.";

std::string CupsMissing(const char* reason) {
    return std::string("The window cannot be printed: the printing library could not be "
                       "loaded (") +
           reason + ").";
}

std::string NoPrintService(const std::string& server) {
    return "The window cannot be printed: no print service is running (nothing answers at " +
           server + ").";
}

std::string ServiceSilent(const std::string& server, milliseconds bound) {
    return "The window was not printed: the print service at " + server +
           " did not answer within " + std::to_string(Seconds(bound)) + " s.";
}

std::string ServiceFailed(const std::string& reason) {
    return "The window was not printed: the print service failed (" + reason + ").";
}

// `reason` is the queue's own message (printer-state-message), or CUPS's sentence when the
// queue gives none.
std::string QueueRefuses(const std::string& queue, const std::string& reason) {
    return "The window was not printed: the printer \"" + queue +
           "\" does not take jobs: " + reason + (reason.ends_with('.') ? "" : ".");
}

std::string JobRefused(const std::string& reason) {
    return "The window was not printed. " + reason;
}

std::string UploadBrokenOff(const std::string& reason) {
    return "The window was not printed: the connection to the print service broke off while "
           "the page was being sent (" +
           reason + ").";
}

std::string SilentAfterSending(milliseconds bound) {
    return "The print service did not answer within " + std::to_string(Seconds(bound)) +
           " s after the page was sent, so it is not known whether the window will be printed.";
}

std::string NoJobConfirmed() {
    return "The window was not printed: the print service did not confirm a job for the page.";
}

// `state` is "aborted" or "canceled"; `reasons` the job's job-state-reasons.
std::string JobEnded(const std::string& queue, int job, const std::string& state,
                     const std::string& reasons, const std::string& message) {
    return "The window was not printed: the printer \"" + queue + "\" ended job " +
           std::to_string(job) + " as " + state + " (" + reasons +
           (message.empty() ? "" : "; " + message) + ").";
}

std::string SilentAboutJob(const std::string& queue, int job, milliseconds bound) {
    return "The print service stopped answering about job " + std::to_string(job) +
           " on the printer \"" + queue + "\" (no answer within " + std::to_string(Seconds(bound)) +
           " s), so it is not known whether the window will be printed.";
}

std::string LostAboutJob(const std::string& queue, int job, const std::string& reason) {
    return "The print service went away before job " + std::to_string(job) + " on the printer \"" +
           queue + "\" was printed (" + reason +
           "), so it is not known whether the window will be printed.";
}

std::string NotCanceled(int job, const std::string& reason) {
    return " Job " + std::to_string(job) + " could not be cancelled (" + reason +
           "); it may still be printed.";
}

std::string Held(const std::string& queue, int job) {
    return "The page waits as job " + std::to_string(job) + " in the queue of the printer \"" +
           queue + "\", which is stopped; it will be printed when the queue is started again.";
}

std::string StillQueued(const std::string& queue, int job, const std::string& state,
                        const std::string& reasons, milliseconds bound) {
    return "Job " + std::to_string(job) + " is still " + state + " on the printer \"" + queue +
           "\" after " + std::to_string(Seconds(bound)) + " s (" + reasons +
           "). It stays in the queue; this window no longer follows it.";
}

const std::string kCanceledHere = "The print was cancelled.";

const char* const kSending = "Sending the page to the print service…";

std::string Following(const std::string& queue, int job, const std::string& state) {
    return "Job " + std::to_string(job) + " on the printer \"" + queue + "\": " + state + "…";
}

} // namespace text

// The CUPS functions that printing uses, taken from libcups when the first print needs them.
struct Cups {
    decltype(&::cupsServer) server;
    decltype(&::ippPort) port;
    decltype(&::cupsEncryption) encryption;
    decltype(&::cupsUser) user;
    decltype(&::httpConnect2) connect;
    decltype(&::httpSetTimeout) setTimeout;
    decltype(&::httpClose) close;
    decltype(&::httpError) httpError;
    decltype(&::cupsLastError) lastError;
    decltype(&::cupsLastErrorString) lastErrorString;
    decltype(&::cupsGetNamedDest) getNamedDest;
    decltype(&::cupsFreeDests) freeDests;
    decltype(&::cupsCopyDestInfo) copyDestInfo;
    decltype(&::cupsFreeDestInfo) freeDestInfo;
    decltype(&::cupsGetOption) getOption;
    decltype(&::cupsFindDestDefault) findDestDefault;
    decltype(&::cupsGetDestMediaByName) getDestMediaByName;
    decltype(&::cupsEncodeOptions2) encodeOptions;
    decltype(&::cupsSendRequest) sendRequest;
    decltype(&::cupsWriteRequestData) writeRequestData;
    decltype(&::cupsGetResponse) getResponse;
    decltype(&::cupsDoRequest) doRequest;
    decltype(&::cupsCancelJob2) cancelJob;
    decltype(&::ippNewRequest) newRequest;
    decltype(&::ippDelete) deleteIpp;
    decltype(&::ippLength) length;
    decltype(&::ippAddString) addString;
    decltype(&::ippAddStrings) addStrings;
    decltype(&::ippAddInteger) addInteger;
    decltype(&::ippFindAttribute) findAttribute;
    decltype(&::ippGetCount) getCount;
    decltype(&::ippGetInteger) getInteger;
    decltype(&::ippGetString) getString;
    decltype(&::ippGetStatusCode) getStatusCode;
    decltype(&::ippEnumString) enumString;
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
    resolve(cups.server, "cupsServer");
    resolve(cups.port, "ippPort");
    resolve(cups.encryption, "cupsEncryption");
    resolve(cups.user, "cupsUser");
    resolve(cups.connect, "httpConnect2");
    resolve(cups.setTimeout, "httpSetTimeout");
    resolve(cups.close, "httpClose");
    resolve(cups.httpError, "httpError");
    resolve(cups.lastError, "cupsLastError");
    resolve(cups.lastErrorString, "cupsLastErrorString");
    resolve(cups.getNamedDest, "cupsGetNamedDest");
    resolve(cups.freeDests, "cupsFreeDests");
    resolve(cups.copyDestInfo, "cupsCopyDestInfo");
    resolve(cups.freeDestInfo, "cupsFreeDestInfo");
    resolve(cups.getOption, "cupsGetOption");
    resolve(cups.findDestDefault, "cupsFindDestDefault");
    resolve(cups.getDestMediaByName, "cupsGetDestMediaByName");
    resolve(cups.encodeOptions, "cupsEncodeOptions2");
    resolve(cups.sendRequest, "cupsSendRequest");
    resolve(cups.writeRequestData, "cupsWriteRequestData");
    resolve(cups.getResponse, "cupsGetResponse");
    resolve(cups.doRequest, "cupsDoRequest");
    resolve(cups.cancelJob, "cupsCancelJob2");
    resolve(cups.newRequest, "ippNewRequest");
    resolve(cups.deleteIpp, "ippDelete");
    resolve(cups.length, "ippLength");
    resolve(cups.addString, "ippAddString");
    resolve(cups.addStrings, "ippAddStrings");
    resolve(cups.addInteger, "ippAddInteger");
    resolve(cups.findAttribute, "ippFindAttribute");
    resolve(cups.getCount, "ippGetCount");
    resolve(cups.getInteger, "ippGetInteger");
    resolve(cups.getString, "ippGetString");
    resolve(cups.getStatusCode, "ippGetStatusCode");
    resolve(cups.enumString, "ippEnumString");
    return cups;
}

// Loaded on the print thread, the only thread that calls CUPS.
const Cups& TheCups() {
    static const Cups cups = LoadCups();
    return cups;
}

bool Failed(ipp_status_t status) {
    return status > IPP_STATUS_OK_CONFLICTING;
}

// Why the last request on `http` failed: CUPS's words for its IPP status where that status is a
// failure, else the connection's system error ("Connection reset by peer"). Never a status that
// means success, which CUPS still holds when a request broke off before any answer came.
std::string FailureReason(const Cups& cups, http_t* http) {
    if (Failed(cups.lastError())) {
        return cups.lastErrorString();
    }
    const int error = http != nullptr ? cups.httpError(http) : 0;
    return error != 0 ? std::generic_category().message(error) : "no answer came";
}

PrintOutcome Fault(std::string words, const QPageLayout& page) {
    return {PrintOutcome::Kind::Failed, std::move(words), page};
}

milliseconds Shortened(milliseconds bound, const char* variable) {
    bool given = false;
    const int seconds = qEnvironmentVariableIntValue(variable, &given);
    return given && seconds > 0 ? std::min(bound, milliseconds(std::chrono::seconds(seconds)))
                                : bound;
}

// One print's talk with the print service over a connection of its own. Each step sets how
// long it may wait; CUPS asks between slices of every wait whether to go on, and the answer is
// no once the step's time has passed, the print is cancelled, or (while following a job) the
// service stops.
class Session {
public:
    using Ipp = std::unique_ptr<ipp_t, void (*)(ipp_t*)>;

    Session(const Cups& cups, const std::atomic<bool>& canceled, const std::atomic<bool>& stopping)
        : cups_(cups)
        , canceled_(canceled)
        , stopping_(stopping)
        , server_(cups.server()) {}

    ~Session() {
        if (http_ != nullptr) {
            cups_.close(http_);
        }
    }

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // False when nothing answers at the server's address within `bound`.
    bool Connect(milliseconds bound) {
        http_ = cups_.connect(server_.c_str(), cups_.port(), nullptr, AF_UNSPEC, cups_.encryption(),
                              1, static_cast<int>(bound.count()), nullptr);
        if (http_ != nullptr) {
            cups_.setTimeout(http_, kWaitSliceSeconds, &Session::GoOn, this);
        }
        return http_ != nullptr;
    }

    // The next waits may last `bound` from now; `cancelable` says whether Cancel ends them (a
    // cancellation of the program's own job must not be cut short by the Cancel that asked
    // for it), `endsOnStop` whether the service's stop does.
    void Allow(milliseconds bound, bool cancelable = true, bool endsOnStop = false) {
        deadline_ = Clock::now() + bound;
        cancelable_ = cancelable;
        endsOnStop_ = endsOnStop;
    }

    bool Canceled() const { return cancelable_ && canceled_.load(); }
    bool Stopped() const { return endsOnStop_ && stopping_.load(); }
    bool TimedOut() const { return Clock::now() >= deadline_; }

    http_t* Http() const { return http_; }
    const std::string& Server() const { return server_; }
    const Cups& Api() const { return cups_; }

    Ipp Wrap(ipp_t* ipp) const { return Ipp(ipp, cups_.deleteIpp); }

    // A request to `printerUri` asking for `attributes`, with the user's name.
    ipp_t* NewRequest(ipp_op_t operation, const std::string& printerUri,
                      std::initializer_list<const char*> attributes) const {
        ipp_t* request = cups_.newRequest(operation);
        cups_.addString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                        printerUri.c_str());
        cups_.addString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                        cups_.user());
        if (attributes.size() > 0) {
            cups_.addStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                             static_cast<int>(attributes.size()), nullptr, attributes.begin());
        }
        return request;
    }

    // The texts of a keyword or text attribute, joined by ", "; empty when it is missing.
    std::string Texts(ipp_t* response, const char* name) const {
        ipp_attribute_t* attribute = cups_.findAttribute(response, name, IPP_TAG_ZERO);
        std::string joined;
        for (int i = 0; attribute != nullptr && i < cups_.getCount(attribute); ++i) {
            const char* value = cups_.getString(attribute, i, nullptr);
            if (value != nullptr && *value != '\0') {
                joined += (joined.empty() ? "" : ", ") + std::string(value);
            }
        }
        return joined;
    }

    int Integer(ipp_t* response, const char* name) const {
        ipp_attribute_t* attribute = cups_.findAttribute(response, name, IPP_TAG_ZERO);
        return attribute == nullptr ? 0 : cups_.getInteger(attribute, 0);
    }

private:
    static int GoOn(http_t*, void* self) {
        const auto& session = *static_cast<const Session*>(self);
        return !session.Canceled() && !session.Stopped() && !session.TimedOut();
    }

    const Cups& cups_;
    const std::atomic<bool>& canceled_;
    const std::atomic<bool>& stopping_;
    const std::string server_;
    http_t* http_ = nullptr;
    Clock::time_point deadline_ = Clock::now();
    bool cancelable_ = true;
    bool endsOnStop_ = false;
};

using Dest = std::unique_ptr<cups_dest_t, std::function<void(cups_dest_t*)>>;

// The printer's default paper with its printable area; CUPS gives them in 1/100 mm. The
// paper is the user's own default for the printer if one is set, else the printer's.
// (cupsGetDestMediaDefault would fall back to US Letter instead of asking the printer.)
QPageLayout PrinterPage(const Session& session, cups_dest_t& printer) {
    const Cups& cups = session.Api();
    const std::unique_ptr<cups_dinfo_t, decltype(cups.freeDestInfo)> info(
        cups.copyDestInfo(session.Http(), &printer), cups.freeDestInfo);
    if (info == nullptr) {
        return LocalePage();
    }
    const char* paper = cups.getOption("media", printer.num_options, printer.options);
    if (paper == nullptr) {
        ipp_attribute_t* printerDefault =
            cups.findDestDefault(session.Http(), &printer, info.get(), "media");
        paper = printerDefault == nullptr ? nullptr : cups.getString(printerDefault, 0, nullptr);
    }
    cups_size_t media{};
    if (paper == nullptr ||
        cups.getDestMediaByName(session.Http(), &printer, info.get(), paper,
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

// The address of the queue in IPP requests: the one the server names, else the local form.
std::string PrinterUri(const Session& session, const cups_dest_t& printer) {
    const char* named =
        session.Api().getOption("printer-uri-supported", printer.num_options, printer.options);
    return named != nullptr ? named : std::string("ipp://localhost/printers/") + printer.name;
}

// What the queue says of itself when it refuses a job: its printer-state-message (the reason
// given to cupsreject or cupsdisable), else `fallback`.
std::string QueueReason(Session& session, const std::string& printerUri, milliseconds bound,
                        const std::string& fallback) {
    const Cups& cups = session.Api();
    session.Allow(bound);
    const Session::Ipp response = session.Wrap(cups.doRequest(
        session.Http(),
        session.NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, printerUri, {"printer-state-message"}),
        "/"));
    const std::string reason = response == nullptr
                                   ? std::string()
                                   : session.Texts(response.get(), "printer-state-message");
    return reason.empty() ? fallback : reason;
}

// Sends the page as one Print-Job request; the job's id, or 0 with `fault` set.
int SendPage(Session& session, const cups_dest_t& printer, const std::string& printerUri,
             const QByteArray& pdf, const QString& title, const PrintBounds& bounds,
             std::string& fault) {
    const Cups& cups = session.Api();
    const QByteArray name = title.toUtf8();
    const std::string resource = std::string("/printers/") + printer.name;
    ipp_t* request = session.NewRequest(IPP_OP_PRINT_JOB, printerUri, {});
    cups.addString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, name.constData());
    cups.addString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                   CUPS_FORMAT_PDF);
    // The job's options from the printer's and the user's defaults. (Their operation group
    // would add a second document-format.)
    cups.encodeOptions(request, printer.num_options, printer.options, IPP_TAG_JOB);
    const Session::Ipp sent = session.Wrap(request);

    session.Allow(bounds.upload);
    // The length is that of the whole body: the request's attributes and the page after them.
    bool whole = cups.sendRequest(session.Http(), request, resource.c_str(),
                                  cups.length(request) + static_cast<std::size_t>(pdf.size())) ==
                 HTTP_STATUS_CONTINUE;
    for (qsizetype at = 0; whole && at < pdf.size(); at += kUploadPiece) {
        const std::size_t piece = std::min<std::size_t>(kUploadPiece, pdf.size() - at);
        whole = cups.writeRequestData(session.Http(), pdf.constData() + at, piece) ==
                HTTP_STATUS_CONTINUE;
    }
    const Session::Ipp response =
        session.Wrap(whole ? cups.getResponse(session.Http(), resource.c_str()) : nullptr);
    if (response == nullptr || session.Canceled() || session.TimedOut()) {
        if (session.TimedOut()) {
            fault = whole ? text::SilentAfterSending(bounds.upload)
                          : text::ServiceSilent(session.Server(), bounds.upload);
        } else if (!session.Canceled()) {
            fault = text::UploadBrokenOff(FailureReason(cups, session.Http()));
        }
        return 0;
    }
    const ipp_status_t status = cups.getStatusCode(response.get());
    if (Failed(status)) {
        const std::string reason = FailureReason(cups, session.Http());
        fault = status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS
                    ? text::QueueRefuses(printer.name,
                                         QueueReason(session, printerUri, bounds.answer, reason))
                    : text::JobRefused(reason);
        return 0;
    }
    const int job = session.Integer(response.get(), "job-id");
    if (job <= 0) {
        fault = text::NoJobConfirmed();
    }
    return job;
}

// Asks the server to cancel `job`; the words to add to a fault when it could not.
std::string CancelJob(Session& session, const cups_dest_t& printer, int job, milliseconds bound) {
    session.Allow(bound, false);
    if (Failed(session.Api().cancelJob(session.Http(), printer.name, job, 0))) {
        return text::NotCanceled(job, FailureReason(session.Api(), session.Http()));
    }
    return {};
}

} // namespace

PrintBounds PrintBounds::FromEnvironment() {
    PrintBounds bounds;
    bounds.connect = Shortened(bounds.connect, "VQ_PRINT_WAIT_SECONDS");
    bounds.answer = Shortened(bounds.answer, "VQ_PRINT_WAIT_SECONDS");
    bounds.upload = Shortened(bounds.upload, "VQ_PRINT_WAIT_SECONDS");
    bounds.follow = Shortened(bounds.follow, "VQ_PRINT_FOLLOW_SECONDS");
    return bounds;
}

PrintService& PrintService::Instance() {
    static PrintService* service = nullptr;
    if (service == nullptr) {
        service = new PrintService;
        // The post routines run first when the application object goes, before the windows;
        // the service must end there, while the objects it calls back still exist.
        qAddPostRoutine([] {
            delete service;
            service = nullptr;
        });
    }
    return *service;
}

PrintService::PrintService()
    : bounds_(PrintBounds::FromEnvironment())
    , thread_([this] { Run(); }) {}

PrintService::~PrintService() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

PrintService::JobId PrintService::Print(QImage image, QString title, QString creator,
                                        ProgressHandler onProgress, OutcomeHandler onOutcome) {
    const JobId id = ++lastId_;
    auto canceled = std::make_shared<std::atomic<bool>>(false);
    handlers_[id] = {std::move(onProgress), std::move(onOutcome), canceled};
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back({id, std::move(image), std::move(title), std::move(creator), canceled});
    }
    wake_.notify_all();
    return id;
}

void PrintService::Cancel(JobId job) {
    const auto found = handlers_.find(job);
    if (found == handlers_.end()) {
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        *found->second.canceled = true;
    }
    wake_.notify_all();
}

void PrintService::Report(JobId job, const std::string& progress) {
    QMetaObject::invokeMethod(
        this,
        [this, job, text = QString::fromStdString(progress)] {
            const auto found = handlers_.find(job);
            if (found != handlers_.end() && found->second.onProgress) {
                found->second.onProgress(text);
            }
        },
        Qt::QueuedConnection);
}

void PrintService::Pause(const Request& request, milliseconds pause) {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, pause, [&] { return request.canceled->load() || stopping_.load(); });
}

void PrintService::Run() {
    // A write to a print service that has gone raises SIGPIPE on this thread; blocked here, the
    // write fails with an error instead of ending the program.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    for (;;) {
        Request request;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return !queue_.empty() || stopping_.load(); });
            if (queue_.empty()) {
                return;
            }
            request = std::move(queue_.front());
            queue_.pop_front();
        }
        PrintOutcome outcome = PrintOne(request);
        QMetaObject::invokeMethod(
            this,
            [this, job = request.id, outcome = std::move(outcome)] {
                const auto found = handlers_.find(job);
                if (found == handlers_.end()) {
                    return;
                }
                const OutcomeHandler onOutcome = std::move(found->second.onOutcome);
                handlers_.erase(found);
                if (onOutcome) {
                    onOutcome(outcome);
                }
            },
            Qt::QueuedConnection);
    }
}

PrintOutcome PrintService::PrintOne(const Request& request) {
    QPageLayout page = LocalePage();
    if (request.canceled->load()) {
        return {PrintOutcome::Kind::Canceled, {}, page};
    }
    Report(request.id, text::kSending);
    const Cups* cups = nullptr;
    try {
        cups = &TheCups();
    } catch (const WindowError& fault) {
        return Fault(fault.what(), page);
    }
    Session session(*cups, *request.canceled, stopping_);
    const auto interrupted = [&](milliseconds bound) -> std::optional<PrintOutcome> {
        if (session.Canceled()) {
            return PrintOutcome{PrintOutcome::Kind::Canceled, {}, page};
        }
        if (session.TimedOut()) {
            return Fault(text::ServiceSilent(session.Server(), bound), page);
        }
        return std::nullopt;
    };

    session.Allow(bounds_.connect);
    if (!session.Connect(bounds_.connect)) {
        return Fault(session.TimedOut() ? text::ServiceSilent(session.Server(), bounds_.connect)
                                        : text::NoPrintService(session.Server()),
                     page);
    }
    session.Allow(bounds_.answer);
    const Dest printer(cups->getNamedDest(session.Http(), nullptr, nullptr),
                       [cups](cups_dest_t* dest) { cups->freeDests(1, dest); });
    if (auto stop = interrupted(bounds_.answer)) {
        return *stop;
    }
    if (printer == nullptr) {
        const ipp_status_t status = cups->lastError();
        return Fault(status == IPP_STATUS_OK || status == IPP_STATUS_ERROR_NOT_FOUND
                         ? text::kNoDefaultPrinter
                         : text::ServiceFailed(FailureReason(*cups, session.Http())),
                     page);
    }
    session.Allow(bounds_.answer);
    page = PrinterPage(session, *printer);
    if (auto stop = interrupted(bounds_.answer)) {
        return *stop;
    }

    QByteArray pdf;
    try {
        pdf = PdfPage(request.image, page, request.title, request.creator);
    } catch (const WindowError& fault) {
        return Fault(fault.what(), page);
    }
    const std::string printerUri = PrinterUri(session, *printer);
    std::string fault;
    const int job = SendPage(session, *printer, printerUri, pdf, request.title, bounds_, fault);
    if (job == 0) {
        return fault.empty() ? PrintOutcome{PrintOutcome::Kind::Canceled, {}, page}
                             : Fault(fault, page);
    }

    // Following the job: its state, and the queue's when the job waits.
    const std::string queue = printer->name;
    const Clock::time_point followEnd = Clock::now() + bounds_.follow;
    for (;;) {
        session.Allow(bounds_.answer, true, true);
        ipp_t* ask =
            session.NewRequest(IPP_OP_GET_JOB_ATTRIBUTES, printerUri,
                               {"job-state", "job-state-reasons", "job-printer-state-message"});
        cups->addInteger(ask, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
        const Session::Ipp answer = session.Wrap(cups->doRequest(session.Http(), ask, "/"));
        if (session.Stopped()) {
            return {PrintOutcome::Kind::StillQueued, {}, page};
        }
        if (session.Canceled()) {
            const std::string notCanceled = CancelJob(session, *printer, job, bounds_.answer);
            return notCanceled.empty() ? PrintOutcome{PrintOutcome::Kind::Canceled, {}, page}
                                       : Fault(text::kCanceledHere + notCanceled, page);
        }
        if (answer == nullptr || Failed(cups->getStatusCode(answer.get()))) {
            // A service that does not answer cannot take a cancellation either.
            if (session.TimedOut()) {
                return Fault(text::SilentAboutJob(queue, job, bounds_.answer), page);
            }
            const std::string reason = FailureReason(*cups, session.Http());
            return Fault(text::LostAboutJob(queue, job, reason) +
                             CancelJob(session, *printer, job, bounds_.answer),
                         page);
        }
        const int stateValue = session.Integer(answer.get(), "job-state");
        const char* stateName = cups->enumString("job-state", stateValue);
        const std::string state = stateName != nullptr ? stateName : std::to_string(stateValue);
        const std::string reasons = session.Texts(answer.get(), "job-state-reasons");
        if (stateValue == IPP_JSTATE_COMPLETED) {
            return {PrintOutcome::Kind::Printed, {}, page};
        }
        if (stateValue == IPP_JSTATE_CANCELED || stateValue == IPP_JSTATE_ABORTED) {
            return Fault(text::JobEnded(queue, job, state, reasons,
                                        session.Texts(answer.get(), "job-printer-state-message")),
                         page);
        }
        if (stateValue != IPP_JSTATE_PROCESSING) {
            session.Allow(bounds_.answer, true, true);
            const Session::Ipp printerState = session.Wrap(cups->doRequest(
                session.Http(),
                session.NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, printerUri, {"printer-state"}),
                "/"));
            if (printerState != nullptr &&
                session.Integer(printerState.get(), "printer-state") == IPP_PSTATE_STOPPED) {
                return {PrintOutcome::Kind::Held, text::Held(queue, job), page};
            }
        }
        if (Clock::now() >= followEnd) {
            return {PrintOutcome::Kind::StillQueued,
                    text::StillQueued(queue, job, state, reasons, bounds_.follow), page};
        }
        Report(request.id, text::Following(queue, job, state));
        Pause(request, kFollowInterval);
    }
}

} // namespace vq::forms
