// Every text that printing shows the user: its faults with their causes, its notices and its
// progress. Bounds are given in whole seconds, rounded up.
#pragma once

#include <chrono>
#include <string>

namespace vq::forms::print::text {

using std::chrono::milliseconds;

extern const char* const kNoDefaultPrinter;

std::string CupsMissing(const char* reason);

std::string NoPrintService(const std::string& server);

std::string ServiceSilent(const std::string& server, milliseconds bound);

std::string ServiceFailed(const std::string& reason);

// `reason` is the queue's own message (printer-state-message), or CUPS's sentence when the
// queue gives none.
std::string QueueRefuses(const std::string& queue, const std::string& reason);

std::string JobRefused(const std::string& reason);

std::string UploadBrokenOff(const std::string& reason);

std::string SilentAfterSending(milliseconds bound);

std::string NoJobConfirmed();

// `state` is "aborted" or "canceled"; `reasons` the job's job-state-reasons.
std::string JobEnded(const std::string& queue, int job, const std::string& state,
                     const std::string& reasons, const std::string& message);

std::string SilentAboutJob(const std::string& queue, int job, milliseconds bound);

std::string LostAboutJob(const std::string& queue, int job, const std::string& reason);

std::string NotCanceled(int job, const std::string& reason);

std::string Held(const std::string& queue, int job);

std::string StillQueued(const std::string& queue, int job, const std::string& state,
                        const std::string& reasons, milliseconds bound);

extern const std::string kCanceledHere;

extern const char* const kSending;

std::string Following(const std::string& queue, int job, const std::string& state);

} // namespace vq::forms::print::text
