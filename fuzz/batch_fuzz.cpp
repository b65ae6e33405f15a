// --batch in each format on any input, against a replay: the input is cut into lines and
// fields here, independently, and each pair is run again as a command of its own. The batch
// must give each pair exactly that command's results and messages, in input order, one block
// (text) or the rows (csv, json) per pair, a message for every line that is no pair ("too long"
// exactly for the lines over the length limit), and the largest status of its lines.
#include "cli/cli_app.h"
#include "cli/messages.h"
#include "cli/pair_reader.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/run_cli.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using vq::fuzz::Check;
using vq::fuzz::CliRun;
using vq::fuzz::RunCommandLine;

struct Line {
    std::size_t number = 0;
    std::vector<std::string> fields;
    bool tooLong = false; // more than kLongestLine bytes: no fields are read
};

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

// The lines that hold a field or are too long: a UTF-8 byte-order mark at the start is skipped,
// and LF, CR LF and a lone CR each end a line.
std::vector<Line> LinesWithFields(std::string_view input) {
    if (input.starts_with("\xEF\xBB\xBF")) {
        input.remove_prefix(3);
    }
    std::vector<Line> lines;
    std::size_t number = 0;
    while (!input.empty()) {
        const std::size_t end = std::min(input.find_first_of("\r\n"), input.size());
        Line line{++number, {}, end > vq::cli::kLongestLine};
        const std::string_view text = line.tooLong ? std::string_view() : input.substr(0, end);
        for (std::size_t i = 0; i < text.size();) {
            if (isBlank(text[i])) {
                ++i;
                continue;
            }
            std::size_t fieldEnd = i;
            while (fieldEnd < text.size() && !isBlank(text[fieldEnd])) {
                ++fieldEnd;
            }
            line.fields.emplace_back(text.substr(i, fieldEnd - i));
            i = fieldEnd;
        }
        if (!line.fields.empty() || line.tooLong) {
            lines.push_back(std::move(line));
        }
        const bool crLf = input.substr(end).starts_with("\r\n");
        input.remove_prefix(std::min(end + (crLf ? 2 : 1), input.size()));
    }
    return lines;
}

bool IsPair(const Line& line) {
    return !line.tooLong && line.fields.size() == 2;
}

// Whether a message of a line that is no pair says what it should.
bool NamesTheLine(const Line& line, std::string_view message) {
    return (message.find("too long") != std::string_view::npos) == line.tooLong;
}

// A NUL byte cannot travel in an argument, so such a pair has no command to compare with.
bool Replayable(const Line& line) {
    return IsPair(line) && line.fields[0].find('\0') == std::string::npos &&
           line.fields[1].find('\0') == std::string::npos;
}

// A single run's messages as a batch writes them for `line`: each behind the line's number,
// "vq824t-btr: X" as "vq824t-btr: line N: X".
std::string LineMessages(std::string_view messages, const Line& line) {
    const std::string_view program = vq::cli::kMessagePrefix;
    const std::string prefix = std::string(program) + "line " + std::to_string(line.number) + ": ";
    std::string lineMessages;
    while (!messages.empty()) {
        const std::size_t end = std::min(messages.find('\n'), messages.size() - 1) + 1;
        std::string_view message = messages.substr(0, end);
        messages.remove_prefix(end);
        Check(message.starts_with(program), "a message starts with the program's name",
              std::string(message));
        message.remove_prefix(program.size());
        lineMessages.append(prefix).append(message);
    }
    return lineMessages;
}

CliRun RunPair(const std::string& format, const Line& line) {
    // "--" so that a field such as "-5" is a value, not an option.
    return RunCommandLine({"--format", format, "--", line.fields[0], line.fields[1]}, "");
}

// Takes the first line of `text` (with its line end) off and returns it.
std::string_view TakeLine(std::string_view& text) {
    const std::size_t end = std::min(text.find('\n'), text.size() - 1) + 1;
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end);
    return line;
}

// Each line's own command, for the lines that can be replayed; run once per input.
using Replays = std::vector<std::optional<CliRun>>;

void CheckText(const std::vector<Line>& lines, const Replays& replays, const CliRun& batch) {
    std::string_view out = batch.out;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const Line& line = lines[index];
        const std::string where = "line " + std::to_string(line.number);
        if (replays[index]) {
            const CliRun& single = *replays[index];
            const std::string block = single.out + LineMessages(single.err, line) + "\n";
            Check(out.starts_with(block), "a text block is the pair's own output",
                  where + ":\n" + block + "batch:\n" + std::string(out.substr(0, block.size())));
            out.remove_prefix(block.size());
        } else {
            // No empty line inside a block: its end is the first empty line.
            const std::size_t end = out.find("\n\n");
            Check(end != std::string_view::npos && end > 0, "every line gets a block", where);
            Check(IsPair(line) || out.substr(0, end).find('\n') == std::string_view::npos,
                  "a line that is no pair gets one message", where);
            Check(IsPair(line) || NamesTheLine(line, out.substr(0, end)),
                  "a line is too long exactly when it is over the limit", where);
            out.remove_prefix(end + 2);
        }
    }
    Check(out.empty(), "nothing after the last block", std::string(out.substr(0, 200)));
    Check(batch.err.empty(), "text messages stay in their blocks", batch.err);
}

void CheckRecords(const std::string& format, const std::vector<Line>& lines, const Replays& replays,
                  const CliRun& batch) {
    std::string_view err = batch.err;
    std::string rows;
    nlohmann::json records = nlohmann::json::array();
    bool replayedAll = true;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const Line& line = lines[index];
        const std::string prefix =
            std::string(vq::cli::kMessagePrefix) + "line " + std::to_string(line.number) + ": ";
        if (!replays[index]) {
            replayedAll = replayedAll && !IsPair(line);
            if (!IsPair(line)) {
                const std::string_view message = TakeLine(err);
                Check(message.starts_with(prefix), "a line that is no pair gets a message", prefix);
                Check(NamesTheLine(line, message),
                      "a line is too long exactly when it is over the limit", message);
            } else {
                while (err.starts_with(prefix)) {
                    TakeLine(err);
                }
            }
            continue;
        }
        const CliRun& single = *replays[index];
        const std::string expected = LineMessages(single.err, line);
        Check(err.starts_with(expected), "each message of a pair, behind its line number",
              expected);
        err.remove_prefix(std::min(expected.size(), err.size()));
        if (format == "csv") {
            std::string_view singleRows = single.out;
            TakeLine(singleRows); // the header
            rows += singleRows;
        } else {
            for (const nlohmann::json& record : nlohmann::json::parse(single.out)) {
                records.push_back(record);
            }
        }
    }
    Check(err.empty(), "no message beyond those of the lines", std::string(err.substr(0, 200)));

    if (format == "csv") {
        std::string_view out = batch.out;
        const std::string header(TakeLine(out));
        // Made once for the whole process: every input's batch starts with the same header.
        static const std::string referenceOut =
            RunCommandLine({"--format", "csv", "16", "500000"}, "").out;
        Check(referenceOut.starts_with(header), "the batch starts with the csv header", header);
        if (replayedAll) {
            Check(out == rows, "the csv rows are the pairs' own rows, in order");
        }
    } else {
        const nlohmann::json parsed = nlohmann::json::parse(batch.out, nullptr, false);
        Check(parsed.is_array(), "the json output is an array", batch.out.substr(0, 200));
        if (replayedAll) {
            Check(parsed == records, "the json records are the pairs' own records, in order");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Every pair is replayed as a command of its own, which costs far more than the batch; more
    // lines only hold more of the same kinds. The input may still be long (-max_len of
    // limits.txt), so that a line can be over the length limit.
    constexpr std::size_t kMostLines = 4;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::vector<Line> lines = LinesWithFields(input);
    if (lines.size() > kMostLines) {
        return 0;
    }

    // One format per input, chosen by its length: the fuzzer varies both, and each input costs a
    // third of what all three formats would.
    const std::string format = std::array{"text", "csv", "json"}[size % 3];
    Replays replays(lines.size());
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (Replayable(lines[index])) {
            replays[index] = RunPair(format, lines[index]);
        }
    }
    const CliRun batch = RunCommandLine({"--batch", "--format", format}, input);
    // A pair that cannot be replayed may have given any status.
    int expectedStatus = vq::cli::kStatusOk;
    bool statusKnown = true;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (replays[index]) {
            expectedStatus = std::max(expectedStatus, replays[index]->status);
        } else if (IsPair(lines[index])) {
            statusKnown = false;
        } else {
            expectedStatus = std::max(expectedStatus, vq::cli::kStatusRejected);
        }
    }
    Check(statusKnown ? batch.status == expectedStatus : batch.status >= expectedStatus,
          "the batch status is the largest of its lines",
          format + ": " + std::to_string(batch.status) + " instead of " +
              std::to_string(expectedStatus));
    // Lines and fields do not depend on where the reads of the input end.
    const CliRun pieces = RunCommandLine({"--batch", "--format", format}, input, 1 + size % 7);
    Check(pieces.status == batch.status && pieces.out == batch.out && pieces.err == batch.err,
          "the batch reads the same in small pieces", format);
    if (format == "text") {
        CheckText(lines, replays, batch);
    } else {
        CheckRecords(format, lines, replays, batch);
    }
    return 0;
}
