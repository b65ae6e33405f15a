/*
 * Takes one page through CUPS as a chain of calls over a shared Session: PrinterPage and
 * PrinterUri describe the queue, SendPage uploads the PDF, and FollowJob watches the job whose id
 * SendPage returned. SendPage and FollowJob set a time bound with Allow before a request and then
 * ask the session whether the wait was cancelled, timed out or stopped, since a null answer alone
 * does not tell these apart. Failures travel back as words from print::text.
 */
#include "runtime/forms/print_steps.h"

#include "runtime/forms/pdf_page.h"
#include "runtime/forms/print_texts.h"

#include <algorithm>

namespace vq::forms::print {
namespace {

// The size of one piece of the page sent at a time.
constexpr std::size_t kUploadPiece = 64 * 1024;

// What the queue says of itself when it refuses a job: its printer-state-message (the reason
// given to cupsreject or cupsdisable), else `fallback`.
std::string QueueReason(Session& session, const std::string& printerUri, milliseconds bound,
                        const std::string& fallback) {
    // Runs after a job was refused, so trouble here must not hide the refusal: no answer, or one
    // without a message, gives `fallback`. Only the response is wrapped, because cupsDoRequest
    // frees the request itself.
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

} // namespace

PrintOutcome Fault(std::string words, const QPageLayout& page) {
    return {PrintOutcome::Kind::Failed, std::move(words), page};
}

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
    // The lookup runs only when there is a name, and the sizes count only after it succeeds. A
    // zero or negative size leaves no paper to lay the image out on.
    if (paper == nullptr ||
        cups.getDestMediaByName(session.Http(), &printer, info.get(), paper,
                                CUPS_MEDIA_FLAGS_DEFAULT, &media) == 0 ||
        media.width <= 0 || media.length <= 0) {
        return LocalePage();
    }
    // Dividing by 100.0 keeps the fraction: a width of 21590 becomes 215.9 mm, where integer
    // division would give 215.
    const auto mm = [](int hundredths) { return hundredths / 100.0; };
    // ExactMatch keeps the printer's own measurements instead of snapping to a nearby standard
    // size.
    return QPageLayout(QPageSize(QSizeF(mm(media.width), mm(media.length)), QPageSize::Millimeter,
                                 QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait,
                       QMarginsF(mm(media.left), mm(media.top), mm(media.right), mm(media.bottom)),
                       QPageLayout::Millimeter);
}

std::string PrinterUri(const Session& session, const cups_dest_t& printer) {
    const char* named =
        session.Api().getOption("printer-uri-supported", printer.num_options, printer.options);
    return named != nullptr ? named : std::string("ipp://localhost/printers/") + printer.name;
}

int SendPage(Session& session, const cups_dest_t& printer, const std::string& printerUri,
             const QByteArray& pdf, const QString& title, const PrintBounds& bounds,
             std::string& fault) {
    const Cups& cups = session.Api();
    const QByteArray name = title.toUtf8();
    const std::string resource = std::string("/printers/") + printer.name;
    // The operation attributes are added before cupsEncodeOptions2 opens the job group, because
    // IPP wants the operation group first in a request.
    ipp_t* request = session.NewRequest(IPP_OP_PRINT_JOB, printerUri, {});
    cups.addString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, name.constData());
    cups.addString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                   CUPS_FORMAT_PDF);
    // The job's options from the printer's and the user's defaults. (Their operation group
    // would add a second document-format.)
    cups.encodeOptions(request, printer.num_options, printer.options, IPP_TAG_JOB);
    // cupsSendRequest leaves the request with its caller, unlike cupsDoRequest, so it is wrapped
    // here to be freed on every return below.
    const Session::Ipp sent = session.Wrap(request);

    // Set once for all the pieces and the answer together; renewing it for each piece would let a
    // slow upload run far past the bound.
    session.Allow(bounds.upload);
    // The length is that of the whole body: the request's attributes and the page after them.
    bool whole = cups.sendRequest(session.Http(), request, resource.c_str(),
                                  cups.length(request) + static_cast<std::size_t>(pdf.size())) ==
                 HTTP_STATUS_CONTINUE;
    // A page of 150000 bytes goes out as 65536, 65536 and 18928. A status other than CONTINUE
    // clears `whole`, which ends the loop and skips waiting for an answer to an incomplete
    // request.
    for (qsizetype at = 0; whole && at < pdf.size(); at += kUploadPiece) {
        const std::size_t piece = std::min<std::size_t>(kUploadPiece, pdf.size() - at);
        whole = cups.writeRequestData(session.Http(), pdf.constData() + at, piece) ==
                HTTP_STATUS_CONTINUE;
    }
    const Session::Ipp response =
        session.Wrap(whole ? cups.getResponse(session.Http(), resource.c_str()) : nullptr);
    if (response == nullptr || session.Canceled() || session.TimedOut()) {
        // Cancelling leaves `fault` as it was, so the caller has to pass it in empty. On a timeout
        // `whole` picks the words: once the full page is out the server may have made a job, so
        // the text must not claim that nothing will print.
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
        // Read before QueueReason sends its own request, since CUPS keeps only the latest error
        // and the refusal's would be lost.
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

std::string CancelJob(Session& session, const cups_dest_t& printer, int job, milliseconds bound) {
    session.Allow(bound, false);
    if (Failed(session.Api().cancelJob(session.Http(), printer.name, job, 0))) {
        return text::NotCanceled(job, FailureReason(session.Api(), session.Http()));
    }
    return {};
}

// Each round asks about the job, settles a stop, a cancel and a lost answer in that order, then
// judges the state, and looks at the clock last. So one look is made even with a follow bound of
// zero, and a job found completed counts as printed even if the time has just run out.
PrintOutcome FollowJob(Session& session, const cups_dest_t& printer, const std::string& printerUri,
                       int job, const PrintBounds& bounds, const QPageLayout& page,
                       const std::function<void(const std::string& state)>& report,
                       const std::function<void()>& pause) {
    const Cups& cups = session.Api();
    const std::string queue = printer.name;
    const Clock::time_point followEnd = Clock::now() + bounds.follow;
    for (;;) {
        session.Allow(bounds.answer, true, true);
        ipp_t* ask =
            session.NewRequest(IPP_OP_GET_JOB_ATTRIBUTES, printerUri,
                               {"job-state", "job-state-reasons", "job-printer-state-message"});
        cups.addInteger(ask, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
        const Session::Ipp answer = session.Wrap(cups.doRequest(session.Http(), ask, "/"));
        // Tested before Canceled, because a stopping service leaves the accepted job in its queue,
        // while the branch below cancels it. Empty words mean that no notice is shown.
        if (session.Stopped()) {
            return {PrintOutcome::Kind::StillQueued, {}, page};
        }
        // Comes before the check of `answer`, because a wait broken off by Cancel would otherwise
        // read as a lost service. If the server does not take the cancellation, the outcome is
        // Failed, so the user learns that the job may still print.
        if (session.Canceled()) {
            const std::string notCanceled = CancelJob(session, printer, job, bounds.answer);
            return notCanceled.empty() ? PrintOutcome{PrintOutcome::Kind::Canceled, {}, page}
                                       : Fault(text::kCanceledHere + notCanceled, page);
        }
        if (answer == nullptr || Failed(cups.getStatusCode(answer.get()))) {
            // A service that does not answer cannot take a cancellation either.
            if (session.TimedOut()) {
                return Fault(text::SilentAboutJob(queue, job, bounds.answer), page);
            }
            // Read before CancelJob, whose own request would replace this error. CancelJob adds
            // words to the fault only when it did not succeed.
            const std::string reason = FailureReason(cups, session.Http());
            return Fault(text::LostAboutJob(queue, job, reason) +
                             CancelJob(session, printer, job, bounds.answer),
                         page);
        }
        const int stateValue = session.Integer(answer.get(), "job-state");
        const char* stateName = cups.enumString("job-state", stateValue);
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
        // A job that is not processing may be waiting for a stopped queue, so the queue is asked
        // too. Getting no answer here is not an outcome; the loop goes on to the time check.
        if (stateValue != IPP_JSTATE_PROCESSING) {
            session.Allow(bounds.answer, true, true);
            const Session::Ipp printerState = session.Wrap(cups.doRequest(
                session.Http(),
                session.NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, printerUri, {"printer-state"}),
                "/"));
            if (printerState != nullptr &&
                session.Integer(printerState.get(), "printer-state") == IPP_PSTATE_STOPPED) {
                return {PrintOutcome::Kind::Held, text::Held(queue, job), page};
            }
        }
        // A look that ends just before `followEnd` still leads to a pause and another look, so the
        // total can run past the bound.
        if (Clock::now() >= followEnd) {
            return {PrintOutcome::Kind::StillQueued,
                    text::StillQueued(queue, job, state, reasons, bounds.follow), page};
        }
        report(text::Following(queue, job, state));
        pause();
    }
}

} // namespace vq::forms::print
