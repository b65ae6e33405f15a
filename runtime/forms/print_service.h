// Printing's talk with CUPS, on a thread of its own, so that no wait on the print service holds
// up the windows.
//
// The GUI thread hands the service a window's image; the print thread takes the requests one at
// a time, in order, over its own connection to the print service: it finds the default printer
// and its page, lays the image out on that page as PDF, sends it as one Print-Job request (the
// server makes the job only once the whole page has arrived, so an upload that breaks off leaves
// no job behind), then follows the job until the printer has completed it, the job is held in a
// stopped queue, or the time for following it has passed. Every wait on the print service is
// bounded and gives up at once on Cancel. A job of the program's own that fails after it was
// made is cancelled there. Progress and the outcome come back to the GUI thread as queued calls;
// the print thread touches no widget. CUPS is loaded at the first print.
#pragma once

#include <QImage>
#include <QObject>
#include <QPageLayout>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace vq::forms {

// How one print ended.
struct PrintOutcome {
    enum class Kind {
        Printed,     // the printer reports the job completed
        Held,        // the job waits in a stopped queue and prints when the queue is started
        StillQueued, // the job was still pending or processing when following it ended
        Canceled,    // cancelled by the user; no job of it stays queued
        Failed,      // the page did not reach the printer, or the printer gave the job up
    };
    Kind kind;
    std::string words; // what the user is told: the fault and its cause, or the notice
    QPageLayout page;  // the page that the image was laid out on
};

// How long printing waits on the print service. Each can be shortened (never lengthened)
// through the environment, in whole seconds, so that tests of a stalled service wait seconds.
struct PrintBounds {
    // To reach the print service; VQ_PRINT_WAIT_SECONDS.
    std::chrono::milliseconds connect{std::chrono::seconds(5)};
    // For the answer to one request without a page; VQ_PRINT_WAIT_SECONDS.
    std::chrono::milliseconds answer{std::chrono::seconds(15)};
    // For sending the page and the answer to it; VQ_PRINT_WAIT_SECONDS.
    std::chrono::milliseconds upload{std::chrono::seconds(60)};
    // For the printer to complete the job once it is accepted; VQ_PRINT_FOLLOW_SECONDS.
    std::chrono::milliseconds follow{std::chrono::seconds(120)};

    // The bounds above, each shortened as the environment asks.
    static PrintBounds FromEnvironment();
};

class PrintService : public QObject {
public:
    using JobId = std::uint64_t;
    // Both run on the GUI thread. Progress texts say what the print is waiting for.
    using ProgressHandler = std::function<void(const QString& text)>;
    using OutcomeHandler = std::function<void(const PrintOutcome& outcome)>;

    // The service of this run: started at the first print, stopped when the application ends.
    static PrintService& Instance();

    // Queues `image` to be printed as one page named `title`; `creator` goes into the PDF.
    // The handlers are called until the outcome, which comes exactly once.
    JobId Print(QImage image, QString title, QString creator, ProgressHandler onProgress,
                OutcomeHandler onOutcome);
    // Gives up the print: a queued one does not start, a running one stops waiting at once and
    // its job, if the server made one, is cancelled. Its outcome is Canceled unless it ended first.
    void Cancel(JobId job);
    // Whether a print has not yet reported its outcome.
    bool Busy() const { return !handlers_.empty(); }

    // Waits for the print in hand and those queued to be sent, each within its bounds; jobs
    // already accepted are no longer followed.
    ~PrintService() override;

private:
    struct Request {
        JobId id;
        QImage image;
        QString title;
        QString creator;
        std::shared_ptr<std::atomic<bool>> canceled;
    };
    struct Handlers {
        ProgressHandler onProgress;
        OutcomeHandler onOutcome;
        std::shared_ptr<std::atomic<bool>> canceled;
    };
    PrintService();
    void Run(); // the print thread
    PrintOutcome PrintOne(const Request& request);
    void Report(JobId job, const std::string& progress);
    // Sleeps on the print thread for `pause`, or less if the print is cancelled or the service
    // stops.
    void Pause(const Request& request, std::chrono::milliseconds pause);

    const PrintBounds bounds_;
    JobId lastId_ = 0;
    std::map<JobId, Handlers> handlers_; // GUI thread only

    std::mutex mutex_; // guards queue_ and the waits of the print thread
    std::condition_variable wake_;
    std::deque<Request> queue_;
    std::atomic<bool> stopping_{false};
    std::thread thread_; // last: starts once everything above exists
};

} // namespace vq::forms
