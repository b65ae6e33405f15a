#include "cli/cli_app.h"

#include "cli/pair_reader.h"
#include "cli/result_writers.h"
#include "engine/input_fields.h"
#include "engine/result_texts.h"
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
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace vq::cli {
namespace {

constexpr std::string_view kProgramName = "vq824t-btr";
constexpr std::string_view kNotAPairMessage = "expected a CPU frequency and a baud rate";

constexpr std::string_view kExitStatusHelp =
    "Exit status:\n"
    "  0  results listed, or \"Baudrate unreachable\"\n"
    "  2  usage error, or an input out of range (with --decode: also a BTR value the module\n"
    "     cannot take)\n"
    "  3  arithmetic fault (inputs below about 1e-300); what was found before stays written\n"
    "  4  input or output failure: standard input could not be read, or the results could not\n"
    "     be written (a closed pipe ends quietly)\n"
    "With --batch: the largest status a single pair would have given (a line that is not two\n"
    "fields counts as 2), or 4 after a failed read or write. A UTF-8 byte-order mark at the\n"
    "start is skipped; LF, CR LF and CR all end a line. With --format text, a pair's messages\n"
    "are part of its block on standard output; with csv or json they go to standard error as\n"
    "\"line N: <message>\".";

constexpr const char* kTextFormat = "text";
constexpr const char* kCsvFormat = "csv";
constexpr const char* kJsonFormat = "json";

Format FormatNamed(std::string_view name) {
    if (name == kCsvFormat) {
        return Format::Csv;
    }
    if (name == kJsonFormat) {
        return Format::Json;
    }
    return Format::Text;
}

// Called inside a catch block: the one-line message of the fault being handled.
std::string CurrentFaultMessage() {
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
    std::vector<std::string_view> rangeMessages; // the boxes' messages, CPU first
    std::optional<std::string> error;            // why the search failed or the line is no pair
};

// Checks both texts as the window's boxes do and, when both are in range, runs the search.
PairOutcome SearchPair(std::string_view cpuText, std::string_view baudText, ResultWriter& writer,
                       std::string& text) {
    const engine::CheckedInput cpu = engine::CheckInput(engine::kCpuFreqField, cpuText);
    const engine::CheckedInput baud = engine::CheckInput(engine::kBaudrateField, baudText);
    PairOutcome outcome;
    if (!cpu.inRange) {
        outcome.rangeMessages.push_back(engine::kCpuFreqField.rangeMessage);
    }
    if (!baud.inRange) {
        outcome.rangeMessages.push_back(engine::kBaudrateField.rangeMessage);
    }
    if (!outcome.rangeMessages.empty()) {
        outcome.status = kStatusRejected;
        return outcome;
    }
    try {
        writer.Search(cpu.value, baud.value, text);
    } catch (const Error&) {
        outcome.status = kStatusFault;
        outcome.error = CurrentFaultMessage();
    }
    return outcome;
}

void AppendComplaints(std::string& text, const PairOutcome& outcome, std::string_view rangePrefix,
                      std::string_view errorPrefix) {
    for (const std::string_view message : outcome.rangeMessages) {
        text.append(rangePrefix).append(message) += '\n';
    }
    if (outcome.error) {
        text.append(errorPrefix).append(*outcome.error) += '\n';
    }
}

int RunSingle(std::string_view cpuText, std::string_view baudText, ResultWriter& writer,
              Output& out, Output& err) {
    std::string text;
    writer.Start(text);
    const PairOutcome outcome = SearchPair(cpuText, baudText, writer, text);
    writer.Finish(text);
    out.Write(text);
    std::string complaints;
    AppendComplaints(complaints, outcome, "", "error: ");
    err.Write(complaints);
    return outcome.status;
}

// Every line with a field is one pair and gets its results or its messages; a bad line never
// ends the run, a failed read or write does. The pairs' texts are collected and written in
// pieces of about kWriteSize bytes, and before each read that may wait for more input, so that
// a program that feeds pairs one at a time gets each one's results at once.
int RunBatch(Input& in, Output& out, Output& err, Format format, ResultWriter& writer) {
    constexpr std::size_t kWriteSize = 65536;
    std::string text;
    writer.Start(text);
    int status = kStatusOk;
    PairReader reader(in);
    PairLine line;
    for (;;) {
        if (text.size() >= kWriteSize || (!text.empty() && !reader.HasBufferedInput())) {
            out.Write(text);
            text.clear();
        }
        try {
            if (!reader.Next(line)) {
                break;
            }
        } catch (const InputOutputFailure&) {
            // The results of the pairs read before the failure stay written.
            out.Write(text);
            throw;
        }
        PairOutcome outcome;
        if (line.IsPair()) {
            outcome = SearchPair(line.fields[0], line.fields[1], writer, text);
        } else {
            outcome.status = kStatusRejected;
            outcome.error = std::string(kNotAPairMessage);
        }
        status = std::max(status, outcome.status);
        if (format == Format::Text) {
            AppendComplaints(text, outcome, "", "error: ");
            text += '\n';
        } else if (outcome.status != kStatusOk) {
            const std::string linePrefix = "line " + std::to_string(line.number) + ": ";
            std::string complaints;
            AppendComplaints(complaints, outcome, linePrefix, linePrefix);
            err.Write(complaints);
        }
    }
    writer.Finish(text);
    out.Write(text);
    return status;
}

// A BTR value written as 1 to 4 hexadecimal digits, with or without "0x".
std::optional<std::uint16_t> ParseBtrHex(std::string_view text) {
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
    }
    if (text.empty() || text.size() > 4) {
        return std::nullopt;
    }
    std::uint16_t value = 0;
    const char* const last = text.data() + text.size();
    const std::from_chars_result read = std::from_chars(text.data(), last, value, 16);
    if (read.ec != std::errc() || read.ptr != last) {
        return std::nullopt;
    }
    return value;
}

// Why the module cannot take `BTR`, or nothing when it can.
std::optional<std::string> InvalidBtrMessage(std::uint16_t BTR) {
    std::vector<std::string_view> reasons;
    if ((BTR & 0x8000) != 0) {
        reasons.push_back("bit 15 must be 0");
    }
    if (((BTR >> 8) & 0xF) == 0) {
        reasons.push_back("NTseg1 (bits 8-11, plus 1) must be at least 2");
    }
    if (((BTR >> 12) & 0x7) == 0) {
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

// Only a CPU frequency so small that its period leaves the double range makes these overflow.
double CheckedDecodeStep(double result, const char* step) {
    if (!std::isfinite(result)) {
        throw ArithmeticFault(ArithmeticFault::Kind::Overflow, step,
                              "The CPU frequency is too small to compute with.");
    }
    return result;
}

int RunDecode(std::uint16_t BTR, std::string_view cpuText, Output& out, Output& err) {
    const std::optional<std::string> invalidMessage = InvalidBtrMessage(BTR);
    const engine::CheckedInput cpu = engine::CheckInput(engine::kCpuFreqField, cpuText);
    std::string complaints;
    if (invalidMessage) {
        complaints.append(*invalidMessage) += '\n';
    }
    if (!cpu.inRange) {
        complaints.append(engine::kCpuFreqField.rangeMessage) += '\n';
    }
    if (!complaints.empty()) {
        err.Write(complaints);
        return kStatusRejected;
    }

    const std::int32_t BRP = BTR & 0x3F;
    const std::int32_t SJW = (BTR >> 6) & 0x3;
    const std::int32_t NTseg1 = ((BTR >> 8) & 0xF) + 1;
    const std::int32_t NTseg2 = ((BTR >> 12) & 0x7) + 1;
    const std::int32_t Nb = 1 + NTseg1 + NTseg2;
    const std::int32_t quantumPeriods = 2 * (BRP + 1);
    std::string text = "BTR: " + engine::HexFormat(BTR, 4) + "\nBRP: " + IntegerText(BRP) +
                       "\nSJW: " + IntegerText(SJW) + "\nNTseg1: " + IntegerText(NTseg1) +
                       "\nNTseg2: " + IntegerText(NTseg2) + "\nNb: " + IntegerText(Nb) + '\n';
    // The fields stay written when the computation below faults.
    out.Write(text);

    const double ToscValue =
        CheckedDecodeStep((1.0 / cpu.value) * 1000.0, "the oscillator period (Tosc)");
    const double Tq =
        CheckedDecodeStep(static_cast<double>(quantumPeriods) * ToscValue, "the time quantum (Tq)");
    const double BaudrateReal = cpu.value * 1000000.0 / static_cast<double>(Nb * quantumPeriods);
    const double SP = static_cast<double>(1 + NTseg1) / static_cast<double>(Nb) * 100.0;
    text = "Tq (ns): " + FixedDecimalText(Tq, "0") +
           "\nBaudrate real (Bd): " + FixedDecimalText(BaudrateReal, "0") +
           "\nSP (%): " + FixedDecimalText(SP, "0.00") + '\n';
    out.Write(text);
    return kStatusOk;
}

struct CommandLine {
    std::string cpuText;
    std::string baudText;
    bool batch = false;
    std::string format = kTextFormat;
    std::vector<std::string> decode; // BTR_HEX, CPU_MHZ
};

void DescribeCommandLine(CLI::App& app, CommandLine& line) {
    app.set_version_flag("--version", std::string(kProgramName) + " " + VQ_VERSION_TEXT);
    app.footer(std::string(kExitStatusHelp));

    CLI::Option* cpuOption = app.add_option(
        "CPU_MHZ", line.cpuText, "CPU frequency that clocks the CAN module, MHz, in ]0;20]");
    CLI::Option* baudOption =
        app.add_option("BAUD_BD", line.baudText, "wanted baud rate, Bd, in ]0;1000000]");
    CLI::Option* batchFlag = app.add_flag(
        "--batch", line.batch,
        "read \"CPU_MHZ BAUD_BD\" pairs from standard input, one per line; in text format "
        "each pair's block ends with an empty line");
    CLI::Option* formatOption =
        app.add_option("--format", line.format,
                       "text (default): the window's texts; csv: a header and one line per "
                       "proposal; json: an array of one object per proposal")
            ->check(CLI::IsMember({kTextFormat, kCsvFormat, kJsonFormat}));
    // The option takes what follows it, so that an argument too many is named below rather
    // than read as one of its two values.
    CLI::Option* decodeOption =
        app.add_option("--decode", line.decode,
                       "show the fields, time quantum, real baud rate and sample point of a "
                       "register value at a CPU frequency")
            ->expected(2, CLI::detail::expected_max_vector_size)
            ->option_text("BTR_HEX CPU_MHZ");

    batchFlag->excludes(cpuOption)->excludes(baudOption);
    decodeOption->excludes(cpuOption)
        ->excludes(baudOption)
        ->excludes(batchFlag)
        ->excludes(formatOption);
    app.callback([&line, cpuOption, baudOption] {
        if (line.decode.size() > 2) {
            // CLI11 lists these arguments last first.
            throw CLI::ExtrasError(
                std::vector<std::string>(line.decode.rbegin(), line.decode.rend() - 2));
        }
        if (!line.decode.empty() && !ParseBtrHex(line.decode[0])) {
            throw CLI::ValidationError("--decode", "BTR_HEX must be 1 to 4 hexadecimal digits, "
                                                   "with or without 0x: " +
                                                       line.decode[0]);
        }
        if (!line.batch && line.decode.empty() &&
            (cpuOption->count() == 0 || baudOption->count() == 0)) {
            throw CLI::RequiredError("CPU_MHZ and BAUD_BD are required, unless --batch or "
                                     "--decode is given",
                                     CLI::ExitCodes::RequiredError);
        }
    });
}

int RunCommand(const CommandLine& line, Input& in, Output& out, Output& err) {
    if (!line.decode.empty()) {
        // The command line's check has already accepted the BTR text.
        return RunDecode(*ParseBtrHex(line.decode[0]), line.decode[1], out, err);
    }
    const Format format = FormatNamed(line.format);
    const std::unique_ptr<ResultWriter> writer = MakeResultWriter(format);
    if (line.batch) {
        return RunBatch(in, out, err, format, *writer);
    }
    return RunSingle(line.cpuText, line.baudText, *writer, out, err);
}

// Parses the command line; on --help, --version or a usage error, writes what CLI11 says and
// gives the status to end with.
std::optional<int> ParseCommandLine(int argc, const char* const* argv, CommandLine& line,
                                    Output& out, Output& err) {
    CLI::App app("Bit timing register (BTR) values of the VQ824T CAN module for a CPU "
                 "frequency and a baud rate.",
                 std::string(kProgramName));
    DescribeCommandLine(app, line);
    try {
        app.parse(argc, argv);
        return std::nullopt;
    } catch (const CLI::ParseError& parseError) {
        std::ostringstream outText;
        std::ostringstream errText;
        // --help and --version end the parse too, with CLI11's status 0.
        const int status =
            app.exit(parseError, outText, errText) == 0 ? kStatusOk : kStatusRejected;
        out.Write(outText.str());
        err.Write(errText.str());
        return status;
    }
}

// Says why reading or writing failed, unless the reader of the results has gone (a closed pipe,
// `| head -1`): that ends the run quietly.
void TellInputOutputFailure(const InputOutputFailure& failure, Output& err) {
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
        if (const std::optional<int> status = ParseCommandLine(argc, argv, line, out, err)) {
            return *status;
        }
        return RunCommand(line, in, out, err);
    } catch (const InputOutputFailure&) {
        throw;
    } catch (...) {
        // An arithmetic fault of --decode, or a fault that no step expects (such as memory
        // running out): what was written before stays, the message follows it.
        err.Write("error: " + CurrentFaultMessage() + '\n');
        return kStatusFault;
    }
}

} // namespace

int RunCli(int argc, const char* const* argv, Input& in, Output& out, Output& err) {
    try {
        return RunToEnd(argc, argv, in, out, err);
    } catch (const InputOutputFailure& failure) {
        TellInputOutputFailure(failure, err);
        return kStatusInputOutputFailure;
    }
}

} // namespace vq::cli
