/*
 * Prefixes each line as it starts, remembering between writes whether one is open, and turns the
 * exception being handled into text.
 */
#include "cli/messages.h"

#include <exception>

namespace vq::cli {

void MessageOutput::Write(std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    std::string lines;
    lines.reserve(bytes.size() + kMessagePrefix.size());
    for (const char c : bytes) {
        if (atLineStart_) {
            lines += kMessagePrefix;
        }
        lines += c;
        // The prefix waits for the next line's first byte, so a final newline leaves no bare
        // prefix.
        atLineStart_ = c == '\n';
    }
    err_.Write(lines);
}

std::string CurrentFaultMessage() {
    try {
        throw;
    } catch (const std::exception& fault) {
        return fault.what();
    } catch (...) {
        return "unknown fault";
    }
}

} // namespace vq::cli
