// The program's messages: every line on standard error starts with the program's name
// ("vq824t-btr: CPU_MHZ 21 is out of range ]0;20]"), so that a message in a script's log says
// where it comes from.
#pragma once

#include "cli/streams.h"

#include <string>
#include <string_view>

namespace vq::cli {

inline constexpr std::string_view kProgramName = "vq824t-btr";
// What each line of a message starts with.
inline constexpr std::string_view kMessagePrefix = "vq824t-btr: ";

// Standard error as the program's messages: each line written gets kMessagePrefix at its
// start, however the lines are split among the writes. Each write is one write of `err`.
class MessageOutput final : public Output {
public:
    explicit MessageOutput(Output& err)
        : err_(err) {}

    void Write(std::string_view bytes) override;

private:
    Output& err_;
    bool atLineStart_ = true;
};

// Called inside a catch block: the one-line message of the fault being handled.
std::string CurrentFaultMessage();

} // namespace vq::cli
