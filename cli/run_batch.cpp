#include "cli/run_batch.h"

#include "cli/exit_status.h"
#include "cli/messages.h"
#include "cli/pair_input.h"
#include "cli/pair_reader.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>

namespace vq::cli {

// The pairs' texts and messages are collected and written in pieces of about kWriteSize bytes,
// and before each read that may wait for more input, so that a program that feeds pairs one at
// a time gets each one's results at once.
int RunBatch(Input& in, Output& out, Output& err, Format format, bool asTyped,
             ResultWriter& writer) {
    const bool messagesInBlocks = format == Format::Text || format == Format::Table;
    std::string text;
    std::string messages;
    const auto writeCollected = [&] {
        for (auto [output, collected] : {std::pair{&out, &text}, std::pair{&err, &messages}}) {
            if (!collected->empty()) {
                output->Write(*collected);
                collected->clear();
            }
        }
    };
    writer.Start(text);
    int status = kStatusOk;
    PairReader reader(in);
    PairLine line;
    try {
        for (;;) {
            if (text.size() + messages.size() >= kWriteSize ||
                (!(text.empty() && messages.empty()) && !reader.HasBufferedInput())) {
                writeCollected();
            }
            if (!reader.Next(line)) {
                break;
            }
            const std::size_t textBefore = text.size();
            PairOutcome outcome;
            if (line.tooLong) {
                outcome.status = kStatusRejected;
                outcome.error =
                    "too long: a line may hold " + std::to_string(kLongestLine) + " bytes; skipped";
            } else if (line.IsPair()) {
                outcome = SearchPair(line.fields[0], line.fields[1], asTyped, writer, text);
            } else {
                outcome.status = kStatusRejected;
                outcome.error = std::string(kNotAPairMessage);
            }
            status = std::max(status, outcome.status);
            const std::string linePrefix = "line " + std::to_string(line.number) + ": ";
            if (messagesInBlocks) {
                AppendComplaints(text, outcome, std::string(kMessagePrefix) + linePrefix);
                text += '\n';
            } else {
                AppendComplaints(messages, outcome, linePrefix);
                // An empty line after each pair's C, as after each text block.
                text += format == Format::C && text.size() > textBefore ? "\n" : "";
            }
        }
    } catch (const InputOutputFailure& failure) {
        // The results and messages of the lines before a failed read stay written.
        if (failure.direction() == InputOutputFailure::Direction::Read) {
            writeCollected();
        }
        throw;
    } catch (const std::bad_alloc&) {
        writeCollected();
        throw;
    }
    writer.Finish(text);
    writeCollected();
    return status;
}

} // namespace vq::cli
