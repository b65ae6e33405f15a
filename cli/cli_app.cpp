/*
 * Turns one command line into one run and an exit status. RunCli calls RunToEnd, which has
 * ParseCommandLine fill a CommandLine and then hands it to RunCommand, where the first form that
 * matches picks the run function. Most options are bound to fields of CommandLine or OptionTexts,
 * and the parse ends in a callback that refuses combinations that do not fit and converts the
 * option texts, so the run functions rely on those checks. Pair searches go through a ResultWriter
 * in the order Start, Search for each pair, Finish, and their text is collected in a string before
 * it is written. Bad input is collected as messages in a PairOutcome, while a failed read or write
 * travels as an InputOutputFailure up to RunCli.
 */
#include "cli/cli_app.h"

#include "cli/answer_formats.h"
#include "cli/pair_reader.h"
#include "cli/result_writers.h"
#include "cli/run_bus.h"
#include "cli/run_controllers.h"
#include "cli/run_host.h"
#include "cli/shown_text.h"
#include "cli/strict_number.h"
#include "engine/bit_timing.h"
#include "engine/btr_register.h"
#include "engine/clock_finder.h"
#include "engine/codecs/vq824t_btr.h"
#include "engine/controllers.h"
#include "engine/input_fields.h"
#include "engine/result_texts.h"
#include "engine/timing.h"
#include "files/bus_file.h"
#include "runtime/conversions.h"
#include "runtime/errors.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vq::cli {
namespace {

constexpr std::string_view kProgramName = "vq824t-btr";
// The batch message for a line that is neither a pair nor too long; it takes the place of a search
// error in PairOutcome, so it gets the same prefix as one.
constexpr std::string_view kNotAPairMessage = "expected a CPU frequency and a baud rate";
// The size of the pieces in which long results are written.
constexpr std::size_t kWriteSize = 65536;
// The most characters of a line of CLI11's usage messages, which quote arguments whole.
constexpr std::size_t kLongestParseMessageLine = 160;

// The first part of HelpFooter's text, laid out by hand. The sample point defaults (87.5, 80 above
// 500k, 75 above 800k) are stated again in the help of --sample-point, so a change to them touches
// both. The tolerance formula worked for BTR 0x76C0 without a delay: ps1 = 7, ps2 = 8, Nb = 16 and
// SJW = 4 give min(7 / (2 * (13 * 16 - 8)), 4 / (20 * 16)) = min(0.0175, 0.0125), which is 1.25 %.
constexpr std::string_view kExamplesHelp =
    "Examples:\n"
    "  vq824t-btr 16 500k                 the window's texts: Tosc, Tbit, the list\n"
    "  vq824t-btr --format table 16 500k  the same settings with tolerance and margin\n"
    "  vq824t-btr --format c --prop-delay 250 16 500k\n"
    "                                     #defines of the recommended setting\n"
    "  vq824t-btr 16                      the setting to take for each standard rate\n"
    "  vq824t-btr --clocks 500k 125k      which common clock serves both rates best\n"
    "  vq824t-btr --clocks 1M --clock-range 8 20 0.5\n"
    "                                     the same over 8, 8.5, ... 20 MHz\n"
    "  vq824t-btr --decode 7F3F 20        what a register value means\n"
    "  vq824t-btr --batch --format csv < pairs.txt > settings.csv\n"
    "  vq824t-btr --controllers           the controllers --host and --bus know\n"
    "  vq824t-btr --host sja1000@8 16 500k\n"
    "                                     the Linux adapter's matching setting\n"
    "  vq824t-btr --bus bus.toml          does every pair of nodes work together\n"
    "\n"
    "Numbers: the whole argument is one decimal number (11.0592, 1.6e1); a baud\n"
    "rate may end in k or M. Anything else is a usage error (--as-typed reads\n"
    "as the window does).\n"
    "\n"
    "What the figures mean (ISO 11898-1 bit timing conditions):\n"
    "  real sample point  100 * (1 + NTseg1) / Nb, whole quanta; the list's SP=\n"
    "                     uses the unrounded bit, so they differ off an exact rate\n"
    "  segments           prop = ceil(t_prop / Tq), ps1 = NTseg1 - prop,\n"
    "                     ps2 = NTseg2; SJW at most min(4, ps1, ps2)\n"
    "  tolerance          100 * min(min(ps1, ps2) / (2 * (13 * Nb - ps2)),\n"
    "                     SJW / (20 * Nb)), the clock deviation the bus survives\n"
    "  margin             tolerance - |error|: a rule of thumb; at or below 0 it is\n"
    "                     flagged\n"
    "  A propagation delay of 0 (no --prop-delay) overstates the tolerance of a\n"
    "  real bus: give the round trip, 2 * (length * 5 ns/m + node delay).\n"
    "  Recommended: a margin of at least --min-margin (default: above 0) if\n"
    "  any, else every usable setting; then the smallest |error|, the\n"
    "  sample point nearest the target (CiA: 87.5 %; 80 % above 500k and 75 %\n"
    "  above 800k, as the Linux kernel moves it), the largest tolerance, the\n"
    "  first listed.\n";

// The numbers are also a ranking: RunBatch keeps the largest status of its pairs, so a batch with
// one rejected pair (2) and one arithmetic fault (3) ends with 3. A new status has to take its
// place in that order.
constexpr std::string_view kExitStatusHelp =
    "Exit status:\n"
    "  0  results listed, \"Baudrate unreachable\", or no usable setting\n"
    "     (with --bus: the bus passes)\n"
    "  1  with --bus: a node or a pair of nodes fails\n"
    "  2  usage error (a text that is no number, an option that does not fit the\n"
    "     format, an SJW above the setting's largest), or an input out of range\n"
    "     (with --decode: also a BTR value the module cannot take)\n"
    "  3  arithmetic fault (inputs below about 1e-300); what was found before\n"
    "     stays written\n"
    "  4  input or output failure: standard input could not be read, or the\n"
    "     results could not be written (a closed pipe ends quietly)\n"
    "  5  out of memory; what was found before stays written\n"
    "With --batch: the largest status a single pair would have given (a line\n"
    "that is not two fields counts as 2), or 4 after a failed read or write. A\n"
    "UTF-8 byte-order mark at the start is skipped; LF, CR LF and CR all end a\n"
    "line. With --format text or table, a pair's messages are part of its block\n"
    "on standard output; with csv, json or c they go to standard error as\n"
    "\"line N: <message>\".\n";

// The bounds that keep every run's time and memory small, from the values that set them.
std::string LimitsHelp() {
    // Generic because the limits come from several headers and need not share one integer type;
    // std::to_string picks the overload for each.
    const auto number = [](auto value) { return std::to_string(value); };
    return "Limits:\n"
           "  --batch     a line longer than " +
           number(kLongestLine) +
           " bytes is skipped with the\n"
           "              message \"too long\" (status 2)\n"
           "  --clocks    at most " +
           number(engine::kMostClockChoices) +
           " choices, clocks x rates\n"
           "  --as-typed  as many characters as the window's boxes take: " +
           number(engine::kCpuFreqField.typedLengthLimit) +
           " of\n"
           "              CPU_MHZ, " +
           number(engine::kBaudrateField.typedLengthLimit) +
           " of BAUD_BD\n"
           "  --bus       a bus file (or standard input) of at most " +
           number(files::kLongestBusFileBytes) +
           " bytes,\n"
           "              each ip_details_json file too\n"
           "  messages    quote at most " +
           number(kQuotedCharacters) +
           " characters of a text given, control\n"
           "              bytes written as \\xHH (\\0 for NUL)\n";
}

// The footer of --help: examples, the figures, the record fields, the common clocks and the
// exit statuses.
std::string HelpFooter() {
    // The order matters to the reader: the sentence about the common clocks ends in a colon and a
    // line break, and the loop below continues it with the list itself.
    std::string text(kExamplesHelp);
    AppendRecordFieldsHelp(text);
    text += "Common clocks (MHz), served first when every rate has the minimum margin,\n"
            "then by the smallest margin among the rates, largest first:\n ";
    // Counts the characters on the current line, starting at 1 for the blank that follows each
    // line break. A clock costs one blank plus its digits: at length 75 a two-digit clock gives 75
    // + 1 + 2 = 78 and still fits, while a four-character one gives 80 and starts a new line.
    std::size_t lineLength = 1;
    for (const double clock : engine::kCommonClocksMhz) {
        const std::string clockText = ShortDecimalText(clock);
        if (lineLength + 1 + clockText.size() > 78) {
            text += "\n ";
            lineLength = 1;
        }
        text.append(" ").append(clockText);
        lineLength += 1 + clockText.size();
    }
    text.append("\n\n").append(kExitStatusHelp).append(LimitsHelp());
    return text;
}

// These names serve as the default of CommandLine::format, as the set that --format accepts and as
// the names FormatNamed looks up. A new format needs an entry in the check and in FormatNamed,
// else it is refused or read as text.
constexpr const char* kTextFormat = "text";
constexpr const char* kCsvFormat = "csv";
constexpr const char* kJsonFormat = "json";
constexpr const char* kTableFormat = "table";
constexpr const char* kCFormat = "c";

// Falls back to Text for a name it does not know. The --format check lets through only the five
// names above, so in a run the fallback stands for "text" itself.
Format FormatNamed(std::string_view name) {
    if (name == kCsvFormat) {
        return Format::Csv;
    }
    if (name == kJsonFormat) {
        return Format::Json;
    }
    if (name == kTableFormat) {
        return Format::Table;
    }
    if (name == kCFormat) {
        return Format::C;
    }
    return Format::Text;
}

// Called inside a catch block: the one-line message of the fault being handled.
std::string CurrentFaultMessage() {
    // Rethrows the exception being handled in order to sort it by type. With no exception in
    // flight, a bare throw ends the program through std::terminate, so the call belongs inside a
    // handler.
    try {
        throw;
    } catch (const std::exception& fault) {
        return fault.what();
    } catch (...) {
        return "unknown fault";
    }
}

// How a pair ended, beyond the results already written.
struct PairOutcome {
    int status = kStatusOk;
    // Can hold messages for both inputs, and two for the CPU frequency when a hint about MHz
    // follows the range message. Stays empty for a pair that was searched.
    std::vector<std::string> rangeMessages; // why an input is no number or out of range
    std::optional<std::string> error;       // why the search failed or the line is no pair
};

// The name of the argument that gives `field`, as the usage names it.
std::string_view ArgumentName(const engine::InputField& field) {
    // Compares addresses, not contents: the field must be the engine's own constant passed by
    // reference. A copy of kCpuFreqField would be named BAUD_BD.
    return &field == &engine::kCpuFreqField ? "CPU_MHZ" : "BAUD_BD";
}

// The examples in the two endings show what each strict reader takes: a suffix k or M is offered
// for the baud rate alone, as ReadInput sends the CPU frequency to StrictDecimal.
std::string NotANumberMessage(const engine::InputField& field, std::string_view text) {
    const bool isCpu = &field == &engine::kCpuFreqField;
    return std::string(ArgumentName(field))
        .append(" \"")
        .append(ShownText(text))
        .append(isCpu ? "\" is not a decimal number of MHz (such as 16 or 11.0592)"
                      : "\" is not a decimal number of Bd (such as 500000, 500k or 1M)");
}

// "CPU_MHZ 21 is out of range ]0;20]"; read as typed, also the value the text gave:
// "CPU_MHZ 0.5 reads as 0 (the box takes 2 characters), out of range ]0;20]".
std::string OutOfRangeMessage(const engine::InputField& field, std::string_view text,
                              std::optional<double> typedValue) {
    // The longer form appears when the value read differs from what was typed. As typed, "0.5" is
    // cut to "0." by a box of 2 characters and reads as 0, whose text "0" is not "0.5". "21" reads
    // as 21, the same text, so it gets the plain " is" form.
    std::string message = std::string(ArgumentName(field)) + ' ' + ShownText(text);
    if (typedValue && text != ShortDecimalText(*typedValue)) {
        message += " reads as " + ShortDecimalText(*typedValue);
        // The box is blamed just for a text it really cut. A short text such as "0k" can also read
        // as another value, since only the number at its start counts, and then no limit is
        // mentioned.
        if (text.size() > static_cast<std::size_t>(field.typedLengthLimit)) {
            message += " (the box takes " + std::to_string(field.typedLengthLimit) + " characters)";
        }
        message += ',';
    } else {
        message += " is";
    }
    return message + " out of range ]0;" + ShortDecimalText(field.upperBound) + ']';
}

// Reads one input of a pair: strictly (the whole text one number) or, `asTyped`, as the
// window's box does: only as many characters as the box takes, then the number at their
// start. Adds the complaints to `outcome` and gives the value when it is in range.
std::optional<double> ReadInput(const engine::InputField& field, std::string_view text,
                                bool asTyped, PairOutcome& outcome) {
    // Like ArgumentName, this tells the two inputs apart by the address of the field, so callers
    // pass the engine's constants themselves.
    const bool isCpu = &field == &engine::kCpuFreqField;
    std::optional<double> value;
    if (asTyped) {
        // The number at the start of the text is ASCII, so a cut after so many bytes reads the
        // same number as a cut after so many characters.
        value = engine::CheckInput(field,
                                   text.substr(0, static_cast<std::size_t>(field.typedLengthLimit)))
                    .value;
    } else {
        // The suffixes k and M go with the baud rate alone, so "16M" as a CPU frequency is no
        // number here. A text that fails gets one message and returns at once, which keeps the
        // range check below from reading an empty value.
        value = isCpu ? StrictDecimal(text) : StrictBaudRate(text);
        if (!value) {
            outcome.rangeMessages.push_back(NotANumberMessage(field, text));
            return std::nullopt;
        }
    }
    if (engine::InRange(field, *value)) {
        return value;
    }
    // The value read is handed over only in the as-typed mode. Read strictly, the whole text is
    // the number, so there is no difference between typed and read to explain.
    outcome.rangeMessages.push_back(OutOfRangeMessage(field, text, asTyped ? value : std::nullopt));
    // The initializer runs for both fields, but the hint is added only for a CPU frequency read
    // strictly, and only when MegahertzMeantByHertz offers a value. It follows the range message,
    // so the two read as statement and question.
    if (const std::optional<double> megahertz = MegahertzMeantByHertz(*value);
        isCpu && !asTyped && megahertz) {
        outcome.rangeMessages.push_back("the CPU frequency is in MHz: did you mean " +
                                        ShortDecimalText(*megahertz) + "?");
    }
    return std::nullopt;
}

// Reads both texts and, when both are numbers in range, runs the search.
PairOutcome SearchPair(std::string_view cpuText, std::string_view baudText, bool asTyped,
                       ResultWriter& writer, std::string& text) {
    PairOutcome outcome;
    // Both inputs are read before either is judged, so that a pair with two bad texts gets both
    // complaints in one run instead of one after the other.
    const std::optional<double> cpu = ReadInput(engine::kCpuFreqField, cpuText, asTyped, outcome);
    const std::optional<double> baud =
        ReadInput(engine::kBaudrateField, baudText, asTyped, outcome);
    if (!cpu || !baud) {
        outcome.status = kStatusRejected;
        return outcome;
    }
    try {
        // The writer appends to the caller's text, so what it added before a fault is still there
        // when the outcome comes back. The status tells the two kinds of failure apart: a record
        // that cannot be written as asked counts as rejected input, another Error as a fault.
        // RecordRejected stands first so that its own handler gets it even if it is an Error as
        // well.
        writer.Search(*cpu, *baud, text);
    } catch (const RecordRejected&) {
        outcome.status = kStatusRejected;
        outcome.error = CurrentFaultMessage();
    } catch (const Error&) {
        outcome.status = kStatusFault;
        outcome.error = CurrentFaultMessage();
    }
    return outcome;
}

// Writes the range messages in the order they were found, then the error, each on a line of its
// own. The two prefixes are separate because text output marks only the error with "error: ",
// while a batch of records puts the line number before both.
void AppendComplaints(std::string& text, const PairOutcome& outcome, std::string_view rangePrefix,
                      std::string_view errorPrefix) {
    for (const std::string& message : outcome.rangeMessages) {
        text.append(rangePrefix).append(message) += '\n';
    }
    if (outcome.error) {
        text.append(errorPrefix).append(*outcome.error) += '\n';
    }
}

// Finish is called for a rejected pair too, so that whatever Start opened is closed and the output
// is a whole document even without records. The results are written before the complaints, so a
// failed write of the results ends the run before a message is shown.
int RunSingle(std::string_view cpuText, std::string_view baudText, bool asTyped,
              ResultWriter& writer, Output& out, Output& err) {
    std::string text;
    writer.Start(text);
    const PairOutcome outcome = SearchPair(cpuText, baudText, asTyped, writer, text);
    writer.Finish(text);
    out.Write(text);
    std::string complaints;
    AppendComplaints(complaints, outcome, "", "error: ");
    err.Write(complaints);
    return outcome.status;
}

// Every line with a field is one pair and gets its results or its messages; a bad line never
// ends the run, a failed read or write does. The pairs' texts and messages are collected and
// written in pieces of about kWriteSize bytes, and before each read that may wait for more
// input, so that a program that feeds pairs one at a time gets each one's results at once.
int RunBatch(Input& in, Output& out, Output& err, Format format, bool asTyped,
             ResultWriter& writer) {
    // Text and table blocks hold their pair's messages; the other formats are documents that
    // a program reads, so the messages go to standard error with their line numbers.
    const bool messagesInBlocks = format == Format::Text || format == Format::Table;
    std::string text;
    std::string messages;
    // Writes the results before the messages and empties each string once it is written. That
    // makes it fit to be called again from the handlers below: text that has gone out is not
    // written twice, and an empty string causes no write.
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
            // Two reasons to write now: the pieces have grown to kWriteSize, or something is
            // collected and the reader has no input left in its buffer, so the next read may
            // block. With a program that sends one pair and waits for the answer, the second
            // reason applies after each pair; with a large file the first one sets the pace.
            if (text.size() + messages.size() >= kWriteSize ||
                (!(text.empty() && messages.empty()) && !reader.HasBufferedInput())) {
                writeCollected();
            }
            if (!reader.Next(line)) {
                break;
            }
            // Kept to learn afterwards whether this pair added anything. In C format a pair that
            // was rejected before its search adds nothing and so gets no empty line.
            const std::size_t textBefore = text.size();
            PairOutcome outcome;
            // The length is tested before the fields, so a line that was cut off as too long is
            // not searched with whatever fields it may hold.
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
            // A good pair after a bad one does not lower the status: 2 followed by 0 stays 2.
            status = std::max(status, outcome.status);
            if (messagesInBlocks) {
                // The empty line after the messages ends the pair's block, and it is added for
                // rejected lines as well, so each line that Next delivers yields one block.
                AppendComplaints(text, outcome, "", "error: ");
                text += '\n';
            } else {
                if (outcome.status != kStatusOk) {
                    const std::string linePrefix = "line " + std::to_string(line.number) + ": ";
                    // The same prefix serves both kinds of message, as the line number is what a
                    // reader of standard error needs to find the pair. "error: " is left out here.
                    AppendComplaints(messages, outcome, linePrefix, linePrefix);
                }
                // An empty line after each pair's C, as after each text block.
                text += format == Format::C && text.size() > textBefore ? "\n" : "";
            }
        }
    } catch (const InputOutputFailure& failure) {
        // The results and messages of the lines before a failed read stay written.
        if (failure.direction() == InputOutputFailure::Direction::Read) {
            // Reached for a failed read only. After a failed write the collected text is left
            // alone, because writing it again would go to the output that has just failed.
            writeCollected();
        }
        throw;
    } catch (const std::bad_alloc&) {
        // The collected strings are written before the exception travels on to RunToEnd, where the
        // out-of-memory message and status are given; without this step they would be lost when
        // this function unwinds.
        writeCollected();
        throw;
    }
    // Finish may add the end of the document, so it comes before the last write.
    writer.Finish(text);
    writeCollected();
    return status;
}

// A BTR value written as 1 to 4 hexadecimal digits, with or without "0x".
std::optional<std::uint16_t> ParseBtrHex(std::string_view text) {
    // std::from_chars takes no "0x" in base 16: it would stop at the x after reading 0. The prefix
    // is therefore taken off first, and "0x" alone then counts as empty and is refused.
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
    }
    // Four hexadecimal digits are at most FFFF, so the conversion below cannot overflow 16 bits.
    if (text.empty() || text.size() > 4) {
        return std::nullopt;
    }
    std::uint16_t value = 0;
    const char* const last = text.data() + text.size();
    const std::from_chars_result read = std::from_chars(text.data(), last, value, 16);
    // The second test demands that the whole text was used: "7G" converts to 7 but stops before
    // the G, and is refused.
    if (read.ec != std::errc() || read.ptr != last) {
        return std::nullopt;
    }
    return value;
}

// Why the module cannot take `BTR`, or nothing when it can.
std::optional<std::string> InvalidBtrMessage(std::uint16_t BTR) {
    const engine::BtrFields fields = engine::DecodeBtr(BTR);
    // Collects the reasons instead of stopping at the first. For 8000 the list gets three: bit 15
    // is set, and both segment fields are 0, which means one quantum each.
    std::vector<std::string_view> reasons;
    if ((BTR & engine::kBtrReservedMask) != 0) {
        reasons.push_back("bit 15 must be 0");
    }
    // The fields hold the segment length minus 1, so 0x76C0 has 6 in bits 8-11 and 7 in bits
    // 12-14, giving NTseg1 = 7 and NTseg2 = 8. The minimum of 2 is written out in these messages
    // while the test uses kVq824tLimits, so the two have to change together.
    if (fields.NTseg1 < engine::kVq824tLimits.tseg1_min_tq) {
        reasons.push_back("NTseg1 (bits 8-11, plus 1) must be at least 2");
    }
    if (fields.NTseg2 < engine::kVq824tLimits.tseg2_min_tq) {
        reasons.push_back("NTseg2 (bits 12-14, plus 1) must be at least 2");
    }
    if (reasons.empty()) {
        return std::nullopt;
    }
    std::string message =
        "BTR=" + engine::HexFormat(BTR, 4) + " is not a valid setting of the VQ824T CAN module: ";
    for (std::size_t index = 0; index < reasons.size(); ++index) {
        message += index == 0 ? "" : "; ";
        message += reasons[index];
    }
    return message;
}

// Warnings about a register value that the module takes but a bus may not: an SJW longer than a
// phase segment, or a bit of quanta outside those the list searches.
std::string DecodeWarnings(const engine::BitTiming& timing, std::int16_t nb_tq) {
    std::string warnings;
    // The start shared by both segment warnings; a short bit can earn both. An example with the
    // delay counted in: 0x76C0 at 16 MHz has SJW 4 and quanta of 125 ns, so a delay of 500 ns
    // takes 4 of the 7 quanta of NTseg1 and leaves a phase segment 1 of 3, which is shorter than
    // the SJW.
    const std::string sjw = "warning: SJW " + IntegerText(timing.sjw_tq) + " quanta exceeds ";
    if (timing.sjw_tq > timing.phase_seg1_tq) {
        warnings += sjw + "phase segment 1 (" + IntegerText(timing.phase_seg1_tq) + " quanta)\n";
    }
    if (timing.sjw_tq > timing.phase_seg2_tq) {
        warnings += sjw + "phase segment 2 (" + IntegerText(timing.phase_seg2_tq) + " quanta)\n";
    }
    // The search limits count the two segments only; a bit has one more quantum, the
    // synchronization segment, before them. NTseg1 = 7 and NTseg2 = 8 make Nb = 1 + 7 + 8 = 16.
    const int fewest = static_cast<int>(engine::kTsegTotalMin) + 1;
    const int most = static_cast<int>(engine::kTsegTotalMax) + 1;
    if (nb_tq < fewest || nb_tq > most) {
        warnings += "warning: Nb " + IntegerText(nb_tq) + " is outside the " + IntegerText(fewest) +
                    ".." + IntegerText(most) + " quanta per bit that the list offers\n";
    }
    return warnings;
}

// What --decode is asked: the register value, the CPU frequency as typed, and the wanted rate and
// the propagation delay when given.
struct DecodeRequest {
    // Known to be hexadecimal when the request is made, but not yet known to be a setting the
    // module takes; RunDecode checks that.
    std::uint16_t BTR = 0;
    // A view of a string that the command line owns, so the request must not outlive the
    // CommandLine it was made from.
    std::string_view cpuText;
    bool asTyped = false;
    std::optional<double> wantedRateBd;
    double t_prop_ns = 0;
};

// Checks the register value and the CPU frequency first and reports both complaints together; when
// there is one, nothing goes to standard output. After that the register is decoded, its first
// segment is split for the propagation delay, and the figures are computed from the split timing.
int RunDecode(const DecodeRequest& request, Format format, Output& out, Output& err) {
    const std::uint16_t BTR = request.BTR;
    const std::optional<std::string> invalidMessage = InvalidBtrMessage(BTR);
    PairOutcome outcome;
    const std::optional<double> cpu =
        ReadInput(engine::kCpuFreqField, request.cpuText, request.asTyped, outcome);
    std::string complaints;
    if (invalidMessage) {
        complaints.append(*invalidMessage) += '\n';
    }
    AppendComplaints(complaints, outcome, "", "error: ");
    if (!complaints.empty()) {
        err.Write(complaints);
        return kStatusRejected;
    }

    // The figures stay empty at this point, because they depend on the split of the first segment
    // made further down.
    DecodedRegister decoded{.BTR = BTR,
                            .timing = engine::codecs::DecodeVq824tBtr(BTR, *cpu),
                            .figures = {},
                            .wantedRateBd = request.wantedRateBd};
    std::string text;
    if (format == Format::Text) {
        // The fields stay written when a figure faults.
        AppendDecodedFields(text, decoded);
        out.Write(text);
        text.clear();
    }
    // Read before the parts are changed, since the register fixes only their sum. For 7600 at 16
    // MHz and a delay of 250 ns, the 7 quanta of 125 ns become 2 for propagation and 5 for phase
    // segment 1, with phase segment 2 still at 8.
    const int tseg1_tq = decoded.timing.tseg1_tq();
    decoded.timing.prop_seg_tq = engine::PropagationQuanta(decoded.timing, request.t_prop_ns);
    decoded.timing.phase_seg1_tq = tseg1_tq - decoded.timing.prop_seg_tq;
    // Has to follow the split: the tolerance uses the shorter phase segment, which the propagation
    // delay can shrink. Without a wanted rate there is no error or margin to report.
    decoded.figures = engine::FiguresOf(decoded.timing, decoded.wantedRateBd);
    if (format == Format::Csv) {
        AppendDecodedCsv(text, decoded);
    } else if (format == Format::Json) {
        AppendDecodedJson(text, decoded);
    } else {
        AppendDecodedFigures(text, decoded);
    }
    out.Write(text);
    // The warnings go to standard error so that CSV and JSON stay readable by a program, and they
    // leave the status at 0: the module takes such a value.
    err.Write(DecodeWarnings(decoded.timing, decoded.figures.nb_tq));
    return kStatusOk;
}

// What the run functions work from. The parser writes the arguments and flags here directly, and
// ReadOptionTexts adds the converted numbers. RunCommand takes an empty string or list to mean
// that the option was not given, so the defaults here must stay empty for the forms it tests.
struct CommandLine {
    std::string cpuText;
    std::string baudText;
    bool batch = false;
    bool asTyped = false;
    std::string format = kTextFormat;
    std::vector<std::string> decode;    // BTR_HEX, CPU_MHZ
    std::optional<double> decodeRateBd; // --baud
    RecordOptions options;
    std::vector<double> clockRatesBd; // --clocks
    // Filled by ReadOptionTexts with the common clocks even when no ranking is asked for; the
    // rates, not the clocks, tell RunCommand that --clocks was given.
    std::vector<double> clocksMhz;    // --clock-range, else the common clocks
    bool controllers = false;         // --controllers
    std::string hosts;                // --host CONTROLLER@CLOCK_MHZ[,...]
    std::string busPath;              // --bus FILE, "-" for standard input
};

// The option texts as typed, read once the whole command line is known.
struct OptionTexts {
    // Kept as texts so that the numbers are read by the same strict rules as CPU_MHZ and BAUD_BD
    // and complaints can say what was expected. The SJW is the exception: the parser converts it
    // and checks its range.
    std::string propDelay;
    std::string samplePoint;
    std::string maxError;
    std::string minMargin;
    int sjw = 0;
    std::vector<std::string> clockRates;
    std::vector<std::string> clockRange; // FROM TO STEP
    std::string decodeRate;              // --baud
};

// `text` as a strict decimal number that `accept` takes, else a usage error of `option`.
template <class Accept>
double OptionNumber(const char* option, const std::string& text, Accept accept,
                    std::string_view what) {
    // `accept` is called only with a number that was read, and its refusal gives the same message
    // as a text that is no number. It is where callers turn away infinities and values outside
    // their range.
    const std::optional<double> value = StrictDecimal(text);
    if (!value || !accept(*value)) {
        throw CLI::ValidationError(option, std::string(what) + ": " + ShownText(text));
    }
    return *value;
}

// The clocks of --clock-range FROM TO STEP.
std::vector<double> ReadClockRange(const std::vector<std::string>& texts) {
    // The loop reads three texts without checking their count; the option is declared with exactly
    // three values, and the caller skips this function when the list is empty.
    double bounds[3] = {};
    for (std::size_t index = 0; index < 3; ++index) {
        bounds[index] = OptionNumber(
            "--clock-range", texts[index], [](double value) { return std::isfinite(value); },
            "FROM, TO and STEP must be decimal numbers of MHz");
    }
    // STEP is not held to the frequency range, because it is a distance and not a clock; whether
    // it suits the two bounds is left to ClockRange.
    if (!engine::InRange(engine::kCpuFreqField, bounds[0]) ||
        !engine::InRange(engine::kCpuFreqField, bounds[1])) {
        throw CLI::ValidationError("--clock-range", "FROM and TO must lie in ]0;20] MHz");
    }
    try {
        // ClockRange's InvalidArgument is turned into the parser's own exception type here. As it
        // is, it would pass the handler in ParseCommandLine and end in RunToEnd as an arithmetic
        // fault instead of a usage error.
        return engine::ClockRange(bounds[0], bounds[1], bounds[2]);
    } catch (const InvalidArgument& invalid) {
        throw CLI::ValidationError("--clock-range", invalid.what());
    }
}

// Runs at the end of the parser's callback, when the combination of options has been accepted.
// Each bad text throws a CLI::ValidationError that names its option, so the first one found ends
// the parse.
void ReadOptionTexts(const OptionTexts& texts, const CLI::App& app, CommandLine& line) {
    engine::ChoiceOptions& choice = line.options.choice;
    // The count is asked, not the text, so that an option left out keeps the default of
    // ChoiceOptions and one given as an empty text is still read and refused. The same goes for
    // the options below.
    if (app.count("--prop-delay") != 0) {
        choice.t_prop_ns = OptionNumber(
            "--prop-delay", texts.propDelay,
            [](double value) { return std::isfinite(value) && value >= 0; },
            "NS must be a decimal number of nanoseconds, 0 or more");
        // Tells a delay of 0 that was given from one that was left out; the table's header calls
        // the tolerances upper bounds only in the second case.
        line.options.delayGiven = true;
    }
    if (app.count("--sample-point") != 0) {
        // No test for finite values is needed here: infinity fails the upper comparison and a NaN
        // fails both.
        choice.samplePointTargetPercent = OptionNumber(
            "--sample-point", texts.samplePoint,
            [](double value) { return value > 0 && value < 100; },
            "PCT must be a decimal number of percent above 0 and below 100");
    }
    if (app.count("--max-error") != 0) {
        choice.maxErrorPercent = OptionNumber(
            "--max-error", texts.maxError,
            [](double value) { return std::isfinite(value) && value >= 0; },
            "PCT must be a decimal number of percent, 0 or more");
    }
    if (app.count("--min-margin") != 0) {
        // Negative values are taken on purpose by this check, unlike for the delay and the largest
        // error: a margin is the tolerance minus |error| and may lie below 0.
        choice.minMarginPercent = OptionNumber(
            "--min-margin", texts.minMargin, [](double value) { return std::isfinite(value); },
            "PCT must be a decimal number of percent");
    }
    if (app.count("--sjw") != 0) {
        line.options.sjw = texts.sjw;
    }
    if (app.count("--baud") != 0) {
        const std::optional<double> value = StrictBaudRate(texts.decodeRate);
        if (!value || !engine::InRange(engine::kBaudrateField, *value)) {
            throw CLI::ValidationError("--baud", "RATE must be a baud rate in ]0;1000000] "
                                                 "(such as 500000 or 500k): " +
                                                     ShownText(texts.decodeRate));
        }
        line.decodeRateBd = value;
    }
    // The rates keep the order in which they were typed and are not checked for duplicates here; a
    // rate given twice counts twice in the product below.
    for (const std::string& rate : texts.clockRates) {
        const std::optional<double> value = StrictBaudRate(rate);
        if (!value || !engine::InRange(engine::kBaudrateField, *value)) {
            throw CLI::ValidationError("--clocks", "RATE must be a baud rate in ]0;1000000] "
                                                   "(such as 500000 or 500k): " +
                                                       ShownText(rate));
        }
        line.clockRatesBd.push_back(*value);
    }
    if (texts.clockRange.empty()) {
        line.clocksMhz.assign(engine::kCommonClocksMhz.begin(), engine::kCommonClocksMhz.end());
    } else {
        line.clocksMhz = ReadClockRange(texts.clockRange);
    }
    // Multiplied as doubles so that two large counts cannot wrap around and slip below the limit.
    // The range 8 to 20 in steps of 0.5 has 25 clocks, so with two rates it makes 50 choices.
    // Without --clocks there are no rates and the product is 0.
    const double choices =
        static_cast<double>(line.clocksMhz.size()) * static_cast<double>(line.clockRatesBd.size());
    if (choices > static_cast<double>(engine::kMostClockChoices)) {
        throw CLI::ValidationError(
            texts.clockRange.empty() ? "--clocks" : "--clock-range",
            std::to_string(line.clocksMhz.size()) + " clocks x " +
                std::to_string(line.clockRatesBd.size()) + " rates are more than the " +
                std::to_string(engine::kMostClockChoices) +
                " choices the clock finder makes: take fewer clocks (a larger STEP) or rates");
    }
}

// What the formats mean, wrapped for the right-hand column of the help.
constexpr const char* kFormatHelp = "text (default): the window's texts;\n"
                                    "csv: a header and one line per proposal;\n"
                                    "json: an array of one object per proposal;\n"
                                    "table: the records aligned for reading;\n"
                                    "c: #defines of the recommended setting";

// Declares the arguments and, in the callback, the rules that tie them together. The parser keeps
// references to `line` and `texts` and writes through them during the parse, so both must live
// until it has ended, as they do in ParseCommandLine.
void DescribeCommandLine(CLI::App& app, CommandLine& line, OptionTexts& texts) {
    app.set_version_flag("--version", std::string(kProgramName) + " " + VQ_VERSION_TEXT);
    // Made only when the help is shown: a run that computes pays nothing for it.
    app.footer(std::function<std::string()>(HelpFooter));

    // Not declared as required, since several forms run without it; the callback asks for it when
    // none of those was chosen.
    CLI::Option* cpuOption = app.add_option(
        "CPU_MHZ", line.cpuText, "CPU frequency that clocks the CAN module,\nMHz, in ]0;20]");
    CLI::Option* baudOption = app.add_option(
        "BAUD_BD", line.baudText,
        "wanted baud rate, Bd, in ]0;1000000], with\nan optional k or M (500k, 1M); without\n"
        "it, the recommended setting for each of\n10k 20k 50k 100k 125k 250k 500k 800k 1M");
    CLI::Option* batchFlag = app.add_flag(
        "--batch", line.batch,
        "read \"CPU_MHZ BAUD_BD\" pairs from standard\ninput, one per line; in text format "
        "each\npair's block ends with an empty line");
    CLI::Option* asTypedFlag =
        app.add_flag("--as-typed", line.asTyped,
                     "read CPU_MHZ and BAUD_BD as the window's\nboxes do (as many characters as "
                     "each box\ntakes, the number at their start, blanks\nskipped), not strictly");
    app.add_option("--format", line.format, kFormatHelp)
        ->check(CLI::IsMember({kTextFormat, kCsvFormat, kJsonFormat, kTableFormat, kCFormat}));
    CLI::Option* propDelayOption =
        app.add_option("--prop-delay", texts.propDelay,
                       "round-trip propagation delay, ns: the bus\nthere and back plus "
                       "transceiver and\ncontroller delays (default 0)")
            ->type_name("NS");
    CLI::Option* samplePointOption =
        app.add_option("--sample-point", texts.samplePoint,
                       "sample point aimed at, % (default 87.5,\n80 above 500k, 75 above 800k)")
            ->type_name("PCT");
    CLI::Option* maxErrorOption =
        app.add_option("--max-error", texts.maxError, "keep only settings with |error| <= PCT, %")
            ->type_name("PCT");
    CLI::Option* minMarginOption =
        app.add_option("--min-margin", texts.minMargin,
                       "recommend settings that leave a margin of\nat least PCT %, and "
                       "rank --clocks by it\n(default: any margin above 0); when none\n"
                       "leaves it, the best usable one")
            ->type_name("PCT");
    CLI::Option* sjwOption = app.add_option("--sjw", texts.sjw,
                                            "SJW of the C output, quanta (default: the\n"
                                            "setting's largest, sjw_max_tq)")
                                 ->check(CLI::Range(1, engine::kVq824tLimits.sjw_max_tq));
    CLI::Option* allFlag = app.add_flag("--all", line.options.all,
                                        "C for every setting, not only the\nrecommended one");
    // Takes as many values as follow it, which is why the ranking cannot be combined with
    // positional arguments: they would be read as rates.
    CLI::Option* clocksOption =
        app.add_option("--clocks", texts.clockRates,
                       "which clock to fit: for each clock, the\nrecommended setting for each "
                       "RATE (Bd,\nk or M allowed), one line per clock, the\nbest first")
            ->expected(1, CLI::detail::expected_max_vector_size)
            ->type_name("RATE...");
    // Limited to exactly three values, so that what follows them is not drawn into the range.
    CLI::Option* clockRangeOption =
        app.add_option("--clock-range", texts.clockRange,
                       "the clocks FROM + i * STEP up to TO, MHz,\ninstead of the common "
                       "crystals")
            ->expected(3)
            ->allow_extra_args(false)
            ->type_name("FROM TO STEP");
    // The option takes what follows it, so that an argument too many is named below rather
    // than read as one of its two values.
    CLI::Option* decodeOption =
        app.add_option("--decode", line.decode,
                       "check a register value at a CPU frequency:\nits fields, SJW in quanta, "
                       "time quantum,\nreal baud rate and sample point, segments\nfor "
                       "--prop-delay, tolerance at its SJW;\nwarns of an SJW above a phase "
                       "segment and\nof Nb outside 8..25 (text, csv or json)")
            ->expected(2, CLI::detail::expected_max_vector_size)
            ->option_text("BTR_HEX CPU_MHZ");
    CLI::Option* decodeRateOption =
        app.add_option("--baud", texts.decodeRate,
                       "wanted baud rate of --decode, Bd (k or M\nallowed): adds the error and "
                       "margin")
            ->type_name("RATE");

    CLI::Option* controllersFlag =
        app.add_flag("--controllers", line.controllers,
                     "list the controllers that --host and --bus\nknow, with their limits "
                     "(format text,\ncsv or json)");
    CLI::Option* hostOption =
        app.add_option("--host", line.hosts,
                       "the Linux host adapters' settings that\nmatch the recommended VQ824T "
                       "setting for\nCPU_MHZ and BAUD_BD: CONTROLLER@CLOCK_MHZ\n(the CAN clock "
                       "ip -details reports),\nseveral joined by commas (format text,\ncsv or "
                       "json)")
            ->type_name("HOSTS");
    CLI::Option* busOption = app.add_option("--bus", line.busPath,
                                            "check every node and pair of the bus\ndescribed "
                                            "in the TOML file FILE (- for\nstandard input; "
                                            "format text or json)")
                                 ->type_name("FILE");

    // These exclusions hold whatever the other options are, so the parser can check them itself.
    // Rules that depend on the format or on the chosen form are in the callback.
    batchFlag->excludes(cpuOption)->excludes(baudOption);
    // The excluded options steer the choice among several settings, and --decode has one given
    // setting. --prop-delay is not in the list because it decides how that setting's first segment
    // is split.
    decodeOption->excludes(cpuOption)
        ->excludes(baudOption)
        ->excludes(batchFlag)
        ->excludes(samplePointOption)
        ->excludes(maxErrorOption)
        ->excludes(minMarginOption);
    decodeRateOption->needs(decodeOption);
    clocksOption->excludes(cpuOption)
        ->excludes(baudOption)
        ->excludes(batchFlag)
        ->excludes(decodeOption);
    clockRangeOption->needs(clocksOption);
    // Called by the parser once the arguments are read. The option lists are captured by value,
    // because this function has returned by the time the callback runs; the options they point to
    // belong to `app`. The checks run from the form of the run to its format and then to the
    // numbers, so a user hears first about a combination that cannot work.
    app.callback([&app, &line, &texts, cpuOption, baudOption, clocksOption, hostOption,
                  // The runs of their own take none of the other forms' arguments.
                  ownRuns = std::vector{controllersFlag, hostOption, busOption},
                  otherForms =
                      std::vector{cpuOption, baudOption, batchFlag, clocksOption, decodeOption},
                  recordOnly = std::vector{propDelayOption, samplePointOption, maxErrorOption,
                                           minMarginOption},
                  cOnly = std::vector{sjwOption, allFlag},
                  otherRunsOnly = std::vector{propDelayOption, samplePointOption, maxErrorOption,
                                              minMarginOption, sjwOption, allFlag, asTypedFlag}] {
        // For "7F3F 20 500k" the list holds three values, and the reverse range that stops two
        // short of its end contains just 500k. With exactly two values the check is passed.
        if (line.decode.size() > 2) {
            // CLI11 lists these arguments last first.
            throw CLI::ExtrasError(
                std::vector<std::string>(line.decode.rbegin(), line.decode.rend() - 2));
        }
        // Done here so that a malformed value is a usage error with the option's name. RunCommand
        // relies on it and uses the parsed value without testing it.
        if (!line.decode.empty() && !ParseBtrHex(line.decode[0])) {
            throw CLI::ValidationError("--decode", "BTR_HEX must be 1 to 4 hexadecimal digits, "
                                                   "with or without 0x: " +
                                                       ShownText(line.decode[0]));
        }
        const bool clocks = clocksOption->count() != 0;
        const bool host = hostOption->count() != 0;
        for (CLI::Option* run : ownRuns) {
            for (const CLI::Option* other : ownRuns) {
                // Options are compared by pointer, so an option is not held against itself. The
                // message names the first of the two in the order of the list, not in the order
                // typed.
                if (run->count() != 0 && other != run && other->count() != 0) {
                    throw CLI::ValidationError(run->get_name(),
                                               "does not go with " + other->get_name());
                }
            }
            for (const CLI::Option* other : otherForms) {
                // --host is the one run of its own that needs a pair, so the CPU frequency and the
                // baud rate are let through for it. --batch, --clocks and --decode are refused for
                // it like for the other two.
                if (run->count() != 0 && other->count() != 0 &&
                    !(run == hostOption && (other == cpuOption || other == baudOption))) {
                    throw CLI::ValidationError(run->get_name(),
                                               "does not go with " + other->get_name());
                }
            }
        }
        // --controllers and --bus use neither a choice of settings nor inputs read as typed, so
        // options that shape these would have no effect and are refused by name.
        if (line.controllers || !line.busPath.empty()) {
            for (const CLI::Option* option : otherRunsOnly) {
                if (option->count() != 0) {
                    throw CLI::ValidationError(option->get_name(),
                                               line.controllers ? "does not go with --controllers"
                                                                : "does not go with --bus");
                }
            }
            // CSV is left to --controllers: a single flat table suits it, while --bus offers text
            // and JSON.
            const bool json = line.format == kJsonFormat;
            if (!(line.format == kTextFormat || json ||
                  (line.controllers && line.format == kCsvFormat))) {
                throw CLI::ValidationError(
                    "--format", line.controllers ? "--controllers writes text, csv or json"
                                                 : "--bus writes text or json");
            }
            // Leaves before ReadOptionTexts. Nothing is lost, as the options it reads have been
            // refused above or need --clocks or --decode, which were refused too.
            return;
        }
        // The baud rate stands for the pair: positional arguments are filled in order, so it
        // cannot be there without the CPU frequency.
        if (host &&
            (baudOption->count() == 0 || (line.format != kTextFormat && line.format != kCsvFormat &&
                                          line.format != kJsonFormat))) {
            throw CLI::ValidationError("--host", "needs CPU_MHZ and BAUD_BD, and writes text, "
                                                 "csv or json");
        }
        if (!line.batch && line.decode.empty() && !clocks && cpuOption->count() == 0) {
            throw CLI::RequiredError("CPU_MHZ is required, unless --batch, --decode, --clocks, "
                                     "--controllers or --bus is given",
                                     CLI::ExitCodes::RequiredError);
        }
        // A CPU frequency alone. --host cannot get here without a baud rate, so it does not count
        // as this form.
        const bool standardRates =
            !line.batch && line.decode.empty() && !clocks && baudOption->count() == 0;
        // The window's texts are what they are: only the choices of the other forms are shaped.
        if (line.format == kTextFormat && !clocks && !standardRates && line.decode.empty() &&
            !host) {
            // Refused instead of ignored, so that nobody takes the plain list for one filtered or
            // aimed as asked. The text forms for standard rates, clocks and hosts do make a choice
            // and therefore accept these options.
            for (const CLI::Option* option : recordOnly) {
                if (option->count() != 0) {
                    throw CLI::ValidationError(option->get_name(),
                                               "shapes records only: use it with --format csv, "
                                               "json, table or c");
                }
            }
        }
        if (line.format != kCFormat) {
            // Asked for any format other than C, also for the forms that have no C output; those
            // refuse the format itself just below.
            for (const CLI::Option* option : cOnly) {
                if (option->count() != 0) {
                    throw CLI::ValidationError(option->get_name(), "needs --format c");
                }
            }
        }
        if (!line.decode.empty() && (line.format == kTableFormat || line.format == kCFormat)) {
            throw CLI::ValidationError("--format", "--decode writes text, csv or json");
        }
        // The standard rates can be written as C because each has one recommended setting to
        // define; the ranking of clocks cannot, and neither form has a table.
        if ((clocks && (line.format == kTableFormat || line.format == kCFormat)) ||
            (standardRates && line.format == kTableFormat)) {
            throw CLI::ValidationError("--format", std::string(clocks ? "--clocks"
                                                                      : "CPU_MHZ "
                                                                        "alone") +
                                                       " writes text, csv or json" +
                                                       (clocks ? "" : ", or c"));
        }
        // Last, so that a wrong combination of options is reported before a wrong number in one of
        // them.
        ReadOptionTexts(texts, app, line);
    });
}

// The recommended setting for each standard rate: in words, or as the records or C of the
// recommended settings.
int RunStandardRates(const CommandLine& line, Format format, Output& out, Output& err) {
    // Text asks the engine for each rate's choice directly and puts it in words; the other formats
    // go through a ResultWriter, as a single pair does, but limited to the recommended setting.
    PairOutcome outcome;
    const std::optional<double> cpu =
        ReadInput(engine::kCpuFreqField, line.cpuText, line.asTyped, outcome);
    std::string text;
    std::string rejections; // the rates whose setting cannot take --sjw
    if (cpu && format == Format::Text) {
        std::vector<engine::RateChoice> choices;
        for (const double rate : engine::kStandardBaudRates) {
            choices.push_back(engine::ChooseSetting({*cpu, rate}, line.options.choice));
        }
        AppendStandardRates(text, choices);
    } else if (cpu) {
        // A copy, since the command line is const here and the writer must show one setting for
        // each rate instead of the whole list.
        RecordOptions options = line.options;
        options.recommendedOnly = true;
        const std::unique_ptr<ResultWriter> writer = MakeResultWriter(format, options);
        // Start and Finish enclose the loop over the rates, so the output is one document, not one
        // for each rate.
        writer->Start(text);
        for (const double rate : engine::kStandardBaudRates) {
            // A rate whose setting cannot take --sjw is named; the others are still written.
            try {
                writer->Search(*cpu, rate, text);
            } catch (const RecordRejected& rejected) {
                // One rate that cannot take the SJW makes the run end as rejected even though the
                // other rates are written, so a script notices the gap.
                outcome.status = kStatusRejected;
                rejections.append("error: ")
                    .append(ShortDecimalText(rate))
                    .append(" Bd: ")
                    .append(rejected.what()) += '\n';
                // Skips the empty line that separates the C of one rate from the next.
                continue;
            }
            text += format == Format::C ? "\n" : "";
        }
        writer->Finish(text);
    } else {
        outcome.status = kStatusRejected;
    }
    out.Write(text);
    // The two kinds of complaint do not meet in one run: rejections arise in the search, which
    // needs a valid CPU frequency, and the range messages when there is none.
    std::string complaints = std::move(rejections);
    AppendComplaints(complaints, outcome, "", "error: ");
    err.Write(complaints);
    return outcome.status;
}

// The ranking is written in pieces of about kWriteSize bytes: the text never holds it whole.
int RunClocks(const CommandLine& line, Format format, Output& out) {
    // The ranking has to be complete before the first line is written, because the best clock
    // comes first; only its text is produced in pieces.
    const std::vector<engine::ClockFit> fits =
        engine::RankClocks(line.clocksMhz, line.clockRatesBd, line.options.choice);
    std::string text;
    if (format == Format::Csv) {
        AppendClockCsvHeader(text);
    }
    // Carried from one clock to the next to tell the first JSON record from the later ones. The
    // text itself cannot tell, as it is emptied whenever a piece is written.
    bool first = true;
    for (const engine::ClockFit& fit : fits) {
        if (format == Format::Csv) {
            AppendClockCsvRecords(text, fit);
        } else if (format == Format::Json) {
            AppendClockJsonRecords(text, fit, first);
        } else {
            AppendClockLine(text, fit);
        }
        if (text.size() >= kWriteSize) {
            out.Write(text);
            text.clear();
        }
    }
    if (format == Format::Json) {
        // Also called when the ranking is empty; `first` is then still true, which tells the
        // function that no record was written before the end.
        AppendClockJsonEnd(text, first);
    }
    out.Write(text);
    return kStatusOk;
}

// The host adapters' match for the pair of the command line.
int RunHostMatch(const CommandLine& line, Format format, Output& out, Output& err) {
    // Reads both inputs before giving up, as SearchPair does, but writes the complaints itself,
    // because RunHost takes numbers and not texts.
    PairOutcome outcome;
    const std::optional<double> cpu =
        ReadInput(engine::kCpuFreqField, line.cpuText, line.asTyped, outcome);
    const std::optional<double> baud =
        ReadInput(engine::kBaudrateField, line.baudText, line.asTyped, outcome);
    if (!cpu || !baud) {
        std::string complaints;
        AppendComplaints(complaints, outcome, "", "error: ");
        err.Write(complaints);
        return kStatusRejected;
    }
    return RunHost({line.hosts, *cpu, *baud, line.options}, format, out, err);
}

// Picks the run by what the command line holds. The callback has ruled out combinations of these
// forms, so the order matters mainly at the end: an empty baud rate means the standard rates only
// after --decode, --clocks and --batch, which have no BAUD_BD either, have been dealt with.
int RunCommand(const CommandLine& line, Input& in, Output& out, Output& err) {
    const Format format = FormatNamed(line.format);
    if (line.controllers) {
        return RunControllers(format, out);
    }
    if (!line.busPath.empty()) {
        return RunBus(line.busPath, format, in, out, err);
    }
    if (!line.hosts.empty()) {
        return RunHostMatch(line, format, out, err);
    }
    if (!line.decode.empty()) {
        // The command line's check has already accepted the BTR text.
        return RunDecode({.BTR = *ParseBtrHex(line.decode[0]),
                          .cpuText = line.decode[1],
                          .asTyped = line.asTyped,
                          .wantedRateBd = line.decodeRateBd,
                          .t_prop_ns = line.options.choice.t_prop_ns},
                         FormatNamed(line.format), out, err);
    }
    if (!line.clockRatesBd.empty()) {
        return RunClocks(line, format, out);
    }
    if (line.batch) {
        // The writer is a temporary that lives until the end of the full return expression, so the
        // reference stays valid for the whole batch. RunSingle below is called in the same way.
        return RunBatch(in, out, err, format, line.asTyped,
                        *MakeResultWriter(format, line.options));
    }
    if (line.baudText.empty()) {
        return RunStandardRates(line, format, out, err);
    }
    return RunSingle(line.cpuText, line.baudText, line.asTyped,
                     *MakeResultWriter(format, line.options), out, err);
}

// Parses the command line; on --help, --version or a usage error, writes what CLI11 says and
// gives the status to end with.
std::optional<int> ParseCommandLine(int argc, const char* const* argv, CommandLine& line,
                                    Output& out, Output& err) {
    CLI::App app("Bit timing register (BTR) values of the VQ824T CAN module for a CPU\n"
                 "frequency and a baud rate, what they mean on a bus, and which to take.",
                 std::string(kProgramName));
    // Needed only until the callback has converted the texts, so it can end with this function
    // while `line` goes back to the caller.
    OptionTexts texts;
    DescribeCommandLine(app, line, texts);
    try {
        // Runs the callback as well, so usage errors thrown by the checks there reach the handler
        // below just like those of the parser itself.
        app.parse(argc, argv);
        return std::nullopt;
    } catch (const CLI::ParseError& parseError) {
        // The parser writes to streams, so its messages are caught in strings first and then sent
        // through Output, where a failed write is reported like one of the results.
        std::ostringstream outText;
        std::ostringstream errText;
        // --help and --version end the parse too, with CLI11's status 0.
        const int status =
            app.exit(parseError, outText, errText) == 0 ? kStatusOk : kStatusRejected;
        out.Write(outText.str());
        // CLI11's messages quote the arguments whole: each line is shown as a quote is.
        err.Write(ShownText(errText.str(), kLongestParseMessageLine, true));
        return status;
    }
}

// Says why reading or writing failed, unless the reader of the results has gone (a closed pipe,
// `| head -1`): that ends the run quietly.
void TellInputOutputFailure(const InputOutputFailure& failure, Output& err) {
    // Only the message is dropped: RunCli still returns the input or output status for a closed
    // pipe.
    if (failure.errorNumber() == EPIPE) {
        return;
    }
    try {
        err.Write(std::string(failure.what()) + '\n');
    } catch (const InputOutputFailure&) {
        // Standard error failed as well: the exit status is all that is left to tell it.
    }
}

// Runs the command line and turns every fault but a failed read or write into its message.
int RunToEnd(int argc, const char* const* argv, Input& in, Output& out, Output& err) {
    try {
        CommandLine line;
        // A status here means the run is over before it began: help or version was shown, or the
        // command line was refused. Nothing in `line` is used in that case.
        if (const std::optional<int> status = ParseCommandLine(argc, argv, line, out, err)) {
            return *status;
        }
        return RunCommand(line, in, out, err);
    } catch (const InputOutputFailure&) {
        // This handler has to stand before the general one, which would otherwise turn a failed
        // read or write into an arithmetic fault with status 3.
        throw;
    } catch (const std::bad_alloc&) {
        // Written without taking memory: what was written before stays, the message follows.
        err.Write("error: out of memory\n");
        return kStatusOutOfMemory;
    } catch (...) {
        // An arithmetic fault of --decode, or a fault that no step expects: what was written
        // before stays, the message follows it.
        err.Write("error: " + CurrentFaultMessage() + '\n');
        return kStatusFault;
    }
}

} // namespace

// The outer frame for input and output failures, including one that occurs while RunToEnd is
// writing an error message from inside a handler. That is why it wraps RunToEnd instead of being
// one more handler in it.
int RunCli(int argc, const char* const* argv, Input& in, Output& out, Output& err) {
    try {
        return RunToEnd(argc, argv, in, out, err);
    } catch (const InputOutputFailure& failure) {
        TellInputOutputFailure(failure, err);
        return kStatusInputOutputFailure;
    }
}

} // namespace vq::cli
