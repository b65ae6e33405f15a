/*
 * Builds the sentences that the printing steps put into an outcome or a progress report, from
 * values the caller already holds; nothing here talks to CUPS or keeps state. The wording follows
 * what is known about the page: some faults say that it was not printed, while those that arise
 * after the whole page went out, with no final word from the server, say that its fate is unknown.
 */
#include "runtime/forms/print_texts.h"

namespace vq::forms::print::text {
namespace {

// Adding 999 before the integer division rounds up: 1500 ms gives 2 and 15000 ms gives 15. Plain
// division would turn a bound of 400 ms into 0 s.
long Seconds(milliseconds bound) {
    return static_cast<long>((bound.count() + 999) / 1000);
}

} // namespace

const char* const kNoDefaultPrinter =
    "No default printer is set up, so the window cannot be printed.";

// `reason` must not be null, since it is appended as a C string.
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

// The queue's message is free text, so a full stop is added only where it lacks one: "Out of
// service" gains one, "Out of service." stays as it is.
std::string QueueRefuses(const std::string& queue, const std::string& reason) {
    return "The window was not printed: the printer \"" + queue +
           "\" does not take jobs: " + reason + (reason.ends_with('.') ? "" : ".");
}

// `reason` is set as a sentence of its own, and no full stop is added after it.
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

// The printer's message is optional and brings its own separator: with reasons R and message M the
// brackets hold "R; M", and without a message just "R".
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

// Starts with a space because it is appended to a finished sentence, either kCanceledHere or the
// text of LostAboutJob. Without it the two sentences would run together.
std::string NotCanceled(int job, const std::string& reason) {
    return " Job " + std::to_string(job) + " could not be cancelled (" + reason +
           "); it may still be printed.";
}

std::string Held(const std::string& queue, int job) {
    return "The page waits as job " + std::to_string(job) + " in the queue of the printer \"" +
           queue + "\", which is stopped; it will be printed when the queue is started again.";
}

// `bound` is the time allowed for following, not the time measured, so the seconds shown can be
// slightly fewer than those that passed.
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

} // namespace vq::forms::print::text
