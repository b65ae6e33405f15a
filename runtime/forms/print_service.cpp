/*
 * Prints one image after another on a worker thread and hands progress and outcomes back to the
 * thread the service lives on. Print and Cancel work on that thread, where the handlers are kept
 * without a lock; the mutex guards the queue that Run empties and the waits on the condition
 * variable. A request and its handlers share one atomic flag, through which Cancel reaches a print
 * at any stage. Results come back as queued calls, so handlers never run on the worker.
 */
#include "runtime/forms/print_service.h"

#include "runtime/forms/form.h"
#include "runtime/forms/pdf_page.h"
#include "runtime/forms/print_steps.h"
#include "runtime/forms/print_texts.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace vq::forms {
namespace {

using print::Cups;
using print::Dest;
using print::FailureReason;
using print::Fault;
using print::FollowJob;
using print::milliseconds;
using print::PrinterPage;
using print::PrinterUri;
using print::SendPage;
using print::Session;
using print::TheCups;
namespace text = print::text;

// Between two looks at an accepted job's state.
constexpr milliseconds kFollowInterval{300};

// The variable can only lower a bound: with a bound of 10 s, "3" gives 3 s, while "60", "0", a
// negative number or text that is no integer leaves 10 s.
milliseconds Shortened(milliseconds bound, const char* variable) {
    bool given = false;
    const int seconds = qEnvironmentVariableIntValue(variable, &given);
    return given && seconds > 0 ? std::min(bound, milliseconds(std::chrono::seconds(seconds)))
                                : bound;
}

} // namespace

// One variable shortens three bounds, each by itself: a value of 5 lets connecting, an answer and
// the upload take up to 5 s each, not 5 s together.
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
            // Without this, a later Instance() would return the deleted service instead of making
            // a new one.
            service = nullptr;
        });
    }
    return *service;
}

PrintService::PrintService()
    : bounds_(PrintBounds::FromEnvironment())
    , thread_([this] { Run(); }) {}

// Run leaves its loop only once the queue is empty, so the join waits for the running print and
// those still queued. Outcomes posted meanwhile are dropped with this object, and their handlers
// are not called.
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

// Only raises the flag: the job keeps its handlers and its place in the queue, and its outcome is
// still delivered. An id whose outcome was already delivered is ignored.
void PrintService::Cancel(JobId job) {
    const auto found = handlers_.find(job);
    if (found == handlers_.end()) {
        return;
    }
    {
        // The flag is atomic, yet set under the mutex: otherwise the wake-up could fall between
        // Pause's check and its sleep and be lost, and the pause would run its full length.
        const std::lock_guard lock(mutex_);
        *found->second.canceled = true;
    }
    wake_.notify_all();
}

// Called on the worker. Queued calls keep their order, so a job's progress arrives before its
// outcome, which removes the entry looked up here.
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
                // The handler is moved out and the entry erased before the call, so a handler that
                // calls Print or Cancel may change the map freely.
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
    // Cancel is looked at first, so a print that was cancelled and also ran out of time counts as
    // cancelled. `bound` only goes into the message and must match the last Allow.
    const auto interrupted = [&](milliseconds bound) -> std::optional<PrintOutcome> {
        if (session.Canceled()) {
            return PrintOutcome{PrintOutcome::Kind::Canceled, {}, page};
        }
        if (session.TimedOut()) {
            return Fault(text::ServiceSilent(session.Server(), bound), page);
        }
        return std::nullopt;
    };

    // A new session's deadline has already passed, so Allow must precede Connect; otherwise a
    // refused connection would be reported as a silent service.
    session.Allow(bounds_.connect);
    if (!session.Connect(bounds_.connect)) {
        return Fault(session.TimedOut() ? text::ServiceSilent(session.Server(), bounds_.connect)
                                        : text::NoPrintService(session.Server()),
                     page);
    }
    session.Allow(bounds_.answer);
    const Dest printer(cups->getNamedDest(session.Http(), nullptr, nullptr),
                       [cups](cups_dest_t* dest) { cups->freeDests(1, dest); });
    // Checked before the null test, because a lookup cut short also yields no printer and would be
    // mistaken for a missing default.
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
    // Job 0 means nothing was accepted; an empty `fault` then stands for a cancellation.
    if (job == 0) {
        return fault.empty() ? PrintOutcome{PrintOutcome::Kind::Canceled, {}, page}
                             : Fault(fault, page);
    }

    return FollowJob(
        session, *printer, printerUri, job, bounds_, page,
        [&](const std::string& state) { Report(request.id, state); },
        [&] { Pause(request, kFollowInterval); });
}

} // namespace vq::forms
