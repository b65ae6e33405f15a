#include "cli/cli_app.h"

#include "engine/bit_timing.h"
#include "engine/input_fields.h"
#include "engine/result_texts.h"
#include "runtime/conversions.h"
#include "runtime/errors.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vq::cli {
namespace {

constexpr std::string_view kProgramName = "vq824t-btr";
constexpr std::string_view kNotAPairMessage = "expected a CPU frequency and a baud rate";

constexpr std::string_view kExitStatusHelp =
    "Exit status:\n"
    "  0  proposals listed, or \"Baudrate unreachable\"\n"
    "  2  usage error, an input out of range, or a BTR value this module cannot take\n"
    "  3  the computation failed (arithmetic fault); what was found before stays written\n"
    "With --batch: 0 when every pair gave proposals or \"Baudrate unreachable\", otherwise the\n"
    "largest status a single pair would have given (a line that is not two fields counts as 2).\n"
    "With --batch --format text, a pair's messages are part of its block on standard output;\n"
    "with csv or json they go to standard error as \"line N: <message>\".";

constexpr const char* kTextFormat = "text";
constexpr const char* kCsvFormat = "csv";
constexpr const char* kJsonFormat = "json";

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

// Writes the results of the searches of one run in the chosen format.
class ResultWriter {
public:
    virtual ~ResultWriter() = default;
    virtual void Start() {}
    // Writes what the search for one pair finds. A fault propagates; what was written stays.
    virtual void Search(double CpuFreqValue, double BaudrateValue) = 0;
    virtual void Finish() {}
};

// The window's effects as lines of text: the two captions, then the list lines.
class LineSink final : public engine::BitTimingSink {
public:
    explicit LineSink(std::ostream& out)
        : out_(out) {}

    void ClearList() override {}
    void SetTosc(const std::string& caption) override { out_ << "Tosc (ns): " << caption << '\n'; }
    // "\xC2\xB5" is µ (U+00B5) in UTF-8.
    void SetTbit(const std::string& caption) override {
        out_ << "Tbit (\xC2\xB5s): " << caption << '\n';
    }
    void AddLine(std::string line) override { out_ << line << '\n'; }
    void FocusCpuFreq() override {}

private:
    std::ostream& out_;
};

class TextWriter final : public ResultWriter {
public:
    explicit TextWriter(std::ostream& out)
        : sink_(out) {}

    void Search(double CpuFreqValue, double BaudrateValue) override {
        double BaudrateReal = 0;
        engine::Calculate_it(CpuFreqValue, BaudrateValue, BaudrateReal, sink_);
    }

private:
    LineSink sink_;
};

// One proposal with the inputs and the intermediate values of the search that found it.
struct ProposalRecord {
    double CpuFreqValue = 0;
    double BaudrateValue = 0;
    double ToscValue = 0;
    double TbitValue = 0;
    engine::Proposal proposal;
};

// Sets the fields of the flat record object to those of `record`. The first call adds the keys
// in this order, which is also the order of the CSV columns; later calls only replace values,
// so that a long batch does not build a new object per proposal.
void SetRecordFields(nlohmann::ordered_json& fields, const ProposalRecord& record) {
    const engine::Proposal& proposal = record.proposal;
    fields["cpu_mhz"] = record.CpuFreqValue;
    fields["baud_bd"] = record.BaudrateValue;
    fields["tosc_ns"] = record.ToscValue;
    fields["tbit_us"] = record.TbitValue;
    fields["brp"] = proposal.BRP;
    fields["ntseg1"] = proposal.NTseg1;
    fields["ntseg2"] = proposal.NTseg2;
    fields["btr"] = engine::HexFormat(proposal.BTR, 4);
    fields["baudrate_real"] = proposal.BaudrateReal;
    fields["baudrate_error_percent"] =
        (proposal.BaudrateReal - record.BaudrateValue) / record.BaudrateValue * 100.0;
    fields["sp"] = proposal.SP;
    fields["nb"] = proposal.Nb;
    fields["tq_ns"] = proposal.Tq;
}

// Runs the search with a visitor of its own, so that the records carry the numbers, not texts.
class RecordWriter : public ResultWriter {
public:
    void Search(double CpuFreqValue, double BaudrateValue) override {
        RecordVisitor visitor{*this, {}};
        visitor.record.CpuFreqValue = CpuFreqValue;
        visitor.record.BaudrateValue = BaudrateValue;
        engine::SearchBitTimings(CpuFreqValue, BaudrateValue, visitor);
    }

protected:
    virtual void Write(const nlohmann::ordered_json& fields) = 0;

private:
    struct RecordVisitor {
        RecordWriter& writer;
        ProposalRecord record;

        void OscillatorPeriod(double ToscValue) { record.ToscValue = ToscValue; }
        void BitTime(double TbitValue) { record.TbitValue = TbitValue; }
        void Found(const engine::Proposal& proposal) {
            record.proposal = proposal;
            SetRecordFields(writer.fields_, record);
            writer.Write(writer.fields_);
        }
    };

    nlohmann::ordered_json fields_;
};

// The shortest text that reads back as `value`, with "." whatever the locale: plain digits
// ("400000", "0.00001") when they fit in 32 characters, else with an exponent.
void AppendShortestDecimal(std::string& text, double value) {
    char digits[32];
    std::to_chars_result written =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
    if (written.ec != std::errc()) {
        written = std::to_chars(digits, digits + sizeof digits, value);
    }
    text.append(digits, written.ptr);
}

void AppendInteger(std::string& text, std::int64_t value) {
    char digits[24];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

class CsvWriter final : public RecordWriter {
public:
    explicit CsvWriter(std::ostream& out)
        : out_(out) {}

    // The header names the fields of a record, so that CSV and JSON agree.
    void Start() override {
        nlohmann::ordered_json fields;
        SetRecordFields(fields, ProposalRecord{});
        std::string header;
        for (const auto& field : fields.items()) {
            AppendSeparator(header);
            header += field.key();
        }
        out_ << header << '\n';
    }

protected:
    void Write(const nlohmann::ordered_json& fields) override {
        row_.clear();
        for (const nlohmann::ordered_json& field : fields) {
            AppendSeparator(row_);
            if (field.is_number_float()) {
                AppendShortestDecimal(row_, field.get<double>());
            } else if (field.is_number_integer()) {
                AppendInteger(row_, field.get<std::int64_t>());
            } else {
                // Quoted so that a reader does not take a BTR such as "1E00" for a number.
                row_ += '"';
                row_ += field.get_ref<const std::string&>();
                row_ += '"';
            }
        }
        out_ << row_ << '\n';
    }

private:
    static void AppendSeparator(std::string& line) {
        if (!line.empty()) {
            line += ',';
        }
    }

    std::ostream& out_;
    std::string row_;
};

// A JSON array with one compact record object per line, written as the records are found so
// that a long batch is never held in memory.
class JsonWriter final : public RecordWriter {
public:
    explicit JsonWriter(std::ostream& out)
        : out_(out) {}

    void Finish() override { out_ << (anyRecord_ ? "\n]\n" : "[]\n"); }

protected:
    void Write(const nlohmann::ordered_json& fields) override {
        out_ << (anyRecord_ ? ",\n" : "[\n") << fields.dump();
        anyRecord_ = true;
    }

private:
    std::ostream& out_;
    bool anyRecord_ = false;
};

std::unique_ptr<ResultWriter> MakeWriter(std::string_view format, std::ostream& out) {
    if (format == kCsvFormat) {
        return std::make_unique<CsvWriter>(out);
    }
    if (format == kJsonFormat) {
        return std::make_unique<JsonWriter>(out);
    }
    return std::make_unique<TextWriter>(out);
}

// How a pair ended, beyond the results already written.
struct PairOutcome {
    int status = kStatusOk;
    std::vector<std::string_view> rangeMessages; // the boxes' messages, CPU first
    std::optional<std::string> error;            // why the search failed or the line is no pair
};

// Checks both texts as the window's boxes do and, when both are in range, runs the search.
PairOutcome SearchPair(std::string_view cpuText, std::string_view baudText, ResultWriter& writer) {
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
        writer.Search(cpu.value, baud.value);
    } catch (...) {
        outcome.status = kStatusFault;
        outcome.error = CurrentFaultMessage();
    }
    return outcome;
}

void WriteComplaints(std::ostream& stream, const PairOutcome& outcome, std::string_view rangePrefix,
                     std::string_view errorPrefix) {
    for (const std::string_view message : outcome.rangeMessages) {
        stream << rangePrefix << message << '\n';
    }
    if (outcome.error) {
        stream << errorPrefix << *outcome.error << '\n';
    }
}

int RunSingle(std::string_view cpuText, std::string_view baudText, ResultWriter& writer,
              std::ostream& err) {
    writer.Start();
    const PairOutcome outcome = SearchPair(cpuText, baudText, writer);
    writer.Finish();
    WriteComplaints(err, outcome, "", "error: ");
    return outcome.status;
}

std::vector<std::string_view> BlankSeparatedFields(std::string_view line) {
    // '\r' counts as a blank so that files with CR LF line ends read the same.
    constexpr std::string_view kBlanks = " \t\r\f\v";
    std::vector<std::string_view> fields;
    std::size_t begin = line.find_first_not_of(kBlanks);
    while (begin != std::string_view::npos) {
        const std::size_t end = std::min(line.find_first_of(kBlanks, begin), line.size());
        fields.push_back(line.substr(begin, end - begin));
        begin = line.find_first_not_of(kBlanks, end);
    }
    return fields;
}

// Every non-blank line is one pair and gets its results or its messages; a bad line never ends
// the run.
int RunBatch(std::istream& in, std::ostream& out, std::ostream& err, std::string_view format,
             ResultWriter& writer) {
    writer.Start();
    int status = kStatusOk;
    std::string line;
    for (std::size_t lineNumber = 1; std::getline(in, line); ++lineNumber) {
        const std::vector<std::string_view> fields = BlankSeparatedFields(line);
        if (fields.empty()) {
            continue;
        }
        PairOutcome outcome;
        if (fields.size() == 2) {
            outcome = SearchPair(fields[0], fields[1], writer);
        } else {
            outcome.status = kStatusRejected;
            outcome.error = std::string(kNotAPairMessage);
        }
        status = std::max(status, outcome.status);
        if (format == kTextFormat) {
            WriteComplaints(out, outcome, "", "error: ");
            out << '\n';
        } else {
            const std::string linePrefix = "line " + std::to_string(lineNumber) + ": ";
            WriteComplaints(err, outcome, linePrefix, linePrefix);
        }
    }
    writer.Finish();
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

int RunDecode(std::uint16_t BTR, std::string_view cpuText, std::ostream& out, std::ostream& err) {
    const std::optional<std::string> invalidMessage = InvalidBtrMessage(BTR);
    const engine::CheckedInput cpu = engine::CheckInput(engine::kCpuFreqField, cpuText);
    if (invalidMessage) {
        err << *invalidMessage << '\n';
    }
    if (!cpu.inRange) {
        err << engine::kCpuFreqField.rangeMessage << '\n';
    }
    if (invalidMessage || !cpu.inRange) {
        return kStatusRejected;
    }

    const std::int32_t BRP = BTR & 0x3F;
    const std::int32_t SJW = (BTR >> 6) & 0x3;
    const std::int32_t NTseg1 = ((BTR >> 8) & 0xF) + 1;
    const std::int32_t NTseg2 = ((BTR >> 12) & 0x7) + 1;
    const std::int32_t Nb = 1 + NTseg1 + NTseg2;
    const std::int32_t quantumPeriods = 2 * (BRP + 1);
    out << "BTR: " << engine::HexFormat(BTR, 4) << '\n'
        << "BRP: " << IntegerText(BRP) << '\n'
        << "SJW: " << IntegerText(SJW) << '\n'
        << "NTseg1: " << IntegerText(NTseg1) << '\n'
        << "NTseg2: " << IntegerText(NTseg2) << '\n'
        << "Nb: " << IntegerText(Nb) << '\n';

    const double ToscValue =
        CheckedDecodeStep((1.0 / cpu.value) * 1000.0, "the oscillator period (Tosc)");
    const double Tq =
        CheckedDecodeStep(static_cast<double>(quantumPeriods) * ToscValue, "the time quantum (Tq)");
    const double BaudrateReal = cpu.value * 1000000.0 / static_cast<double>(Nb * quantumPeriods);
    const double SP = static_cast<double>(1 + NTseg1) / static_cast<double>(Nb) * 100.0;
    out << "Tq (ns): " << FixedDecimalText(Tq, "0") << '\n'
        << "Baudrate real (Bd): " << FixedDecimalText(BaudrateReal, "0") << '\n'
        << "SP (%): " << FixedDecimalText(SP, "0.00") << '\n';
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
    const CLI::Validator btrHex(
        [](std::string& text) {
            return ParseBtrHex(text) ? std::string()
                                     : "BTR_HEX must be 1 to 4 hexadecimal digits, with or "
                                       "without 0x: " +
                                           text;
        },
        "");
    CLI::Option* decodeOption =
        app.add_option("--decode", line.decode,
                       "show the fields, time quantum, real baud rate and sample point of a "
                       "register value at a CPU frequency")
            ->type_size(2)
            ->expected(1)
            ->type_name("BTR_HEX CPU_MHZ")
            ->check(btrHex.application_index(0));

    batchFlag->excludes(cpuOption)->excludes(baudOption);
    decodeOption->excludes(cpuOption)
        ->excludes(baudOption)
        ->excludes(batchFlag)
        ->excludes(formatOption);
    app.callback([&line, cpuOption, baudOption] {
        if (!line.batch && line.decode.empty() &&
            (cpuOption->count() == 0 || baudOption->count() == 0)) {
            throw CLI::RequiredError("CPU_MHZ and BAUD_BD are required, unless --batch or "
                                     "--decode is given",
                                     CLI::ExitCodes::RequiredError);
        }
    });
}

int RunCommand(const CommandLine& line, std::istream& in, std::ostream& out, std::ostream& err) {
    if (!line.decode.empty()) {
        // The option's check has already accepted the BTR text.
        return RunDecode(*ParseBtrHex(line.decode[0]), line.decode[1], out, err);
    }
    const std::unique_ptr<ResultWriter> writer = MakeWriter(line.format, out);
    if (line.batch) {
        return RunBatch(in, out, err, line.format, *writer);
    }
    return RunSingle(line.cpuText, line.baudText, *writer, err);
}

} // namespace

int RunCli(int argc, const char* const* argv, std::istream& in, std::ostream& out,
           std::ostream& err) {
    try {
        CLI::App app("Bit timing register (BTR) values of the VQ824T CAN module for a CPU "
                     "frequency and a baud rate.",
                     std::string(kProgramName));
        CommandLine line;
        DescribeCommandLine(app, line);
        try {
            app.parse(argc, argv);
        } catch (const CLI::ParseError& parseError) {
            // --help and --version end the parse too, with CLI11's status 0.
            return app.exit(parseError, out, err) == 0 ? kStatusOk : kStatusRejected;
        }
        return RunCommand(line, in, out, err);
    } catch (...) {
        err << "error: " << CurrentFaultMessage() << '\n';
        return kStatusFault;
    }
}

} // namespace vq::cli
