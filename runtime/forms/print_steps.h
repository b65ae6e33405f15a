// The steps of one print over an IPP session: the printer's page, sending the page as a job,
// following the job to its end, and cancelling it.
#pragma once

#include "runtime/forms/ipp_session.h"
#include "runtime/forms/print_service.h"

#include <QByteArray>
#include <QPageLayout>
#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace vq::forms::print {

using Dest = std::unique_ptr<cups_dest_t, std::function<void(cups_dest_t*)>>;

// A print that failed with `words`, on `page`.
PrintOutcome Fault(std::string words, const QPageLayout& page);

// The printer's default paper with its printable area; CUPS gives them in 1/100 mm. The
// paper is the user's own default for the printer if one is set, else the printer's.
QPageLayout PrinterPage(const Session& session, cups_dest_t& printer);

// The address of the queue in IPP requests: the one the server names, else the local form.
std::string PrinterUri(const Session& session, const cups_dest_t& printer);

// Sends the page as one Print-Job request; the job's id, or 0 with `fault` set (empty when the
// print was cancelled).
int SendPage(Session& session, const cups_dest_t& printer, const std::string& printerUri,
             const QByteArray& pdf, const QString& title, const PrintBounds& bounds,
             std::string& fault);

// Asks the server to cancel `job`; the words to add to a fault when it could not.
std::string CancelJob(Session& session, const cups_dest_t& printer, int job, milliseconds bound);

// Follows the accepted `job`: its state, and the queue's when the job waits, until the printer
// completes or ends it, the job is held in a stopped queue, the follow bound passes, or the print
// is cancelled (the job then cancelled too). Between two looks it reports the job's state through
// `report` and waits through `pause`.
PrintOutcome FollowJob(Session& session, const cups_dest_t& printer, const std::string& printerUri,
                       int job, const PrintBounds& bounds, const QPageLayout& page,
                       const std::function<void(const std::string& state)>& report,
                       const std::function<void()>& pause);

} // namespace vq::forms::print
