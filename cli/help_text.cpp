/*
 * Builds the texts of the command line's help: a CLI11 formatter for the usage and option lines,
 * and a long footer put together from sections. HelpFooter appends the sections in printed order,
 * and the limits, reference bands, clocks and exit statuses in them are read from constants
 * declared elsewhere, so a changed constant shows up without an edit here. Some sections have
 * their line breaks typed into the literals, while the exit statuses and the clock list are broken
 * by code against kLineWidth. No state is kept between calls: each function builds its string
 * anew.
 */
#include "cli/help_text.h"

#include "cli/answer_formats.h"
#include "cli/exit_status.h"
#include "cli/messages.h"
#include "cli/pair_reader.h"
#include "cli/records/field_table.h"
#include "cli/records/fields_help.h"
#include "cli/result_writers.h"
#include "cli/run_host.h"
#include "cli/strict_number.h"
#include "engine/analysis/choice.h"
#include "engine/analysis/clock_finder.h"
#include "engine/analysis/reference_node.h"
#include "engine/search/input_fields.h"
#include "files/bus_file.h"
#include "files/toml_guard.h"
#include "runtime/conversions.h"
#include "runtime/shown_text.h"

#include <cstddef>
#include <span>
#include <string_view>
#include <utility>

namespace vq::cli {
namespace {

// The help's lines fit a terminal of 80 columns.
constexpr std::size_t kLineWidth = 80;

// Overrides three hooks of CLI11's formatter, for the usage, an option's names and its
// placeholder; the rest of the layout stays the library's.
class HelpFormatter final : public CLI::Formatter {
public:
    explicit HelpFormatter(std::vector<std::string> usageForms)
        : usageForms_(std::move(usageForms)) {
        // The first text is the key by which the base class looks up a heading, the second is what
        // gets printed, so the key must keep the library's spelling.
        label("Positionals", "Arguments");
    }

    // "Usage: vq824t-btr FORM" and "  or:  vq824t-btr FORM" for the others, as help2man reads
    // them into the manual page's synopsis.
    std::string make_usage(const CLI::App* /*app*/, std::string name) const override {
        std::string text;
        // An empty text marks the first form. Forms A and B with name p give "Usage: p A" and "
        // or:  p B"; both prefixes are seven characters wide, so the names line up. No forms give
        // an empty text.
        for (const std::string& form : usageForms_) {
            text.append(text.empty() ? "Usage: " : "  or:  ").append(name) += ' ' + form + '\n';
        }
        return text;
    }

    std::string make_option_name(const CLI::Option* option, bool isPositional) const override {
        std::string name = CLI::Formatter::make_option_name(option, isPositional);
        // The library joins an option's names with a bare comma: "-h,--help" becomes "-h, --help".
        // A single name has no comma and passes unchanged; with three names the second comma stays
        // bare.
        if (const std::size_t comma = name.find(','); comma != std::string::npos) {
            name.insert(comma + 1, " ");
        }
        return name;
    }

    // The value's placeholder only: "NS", "FORMAT:{text,csv,json,table,c}" (the set of names,
    // which the bash completion offers), "BTR_HEX CPU_MHZ".
    std::string make_option_opts(const CLI::Option* option) const override {
        // A text set on the option itself wins over its type name. The leading blank separates the
        // placeholder from the option's name. The library's own version would also add defaults
        // and required marks, which is why it is not called here.
        if (!option->get_option_text().empty()) {
            return ' ' + option->get_option_text();
        }
        // A type size of 0 means a flag, which takes no value and so shows no placeholder.
        if (option->get_type_size() == 0 || option->get_type_name().empty()) {
            return "";
        }
        return ' ' + option->get_type_name();
    }

private:
    // The forms without the program's name, in printed order; make_usage puts the name before
    // each.
    std::vector<std::string> usageForms_;
};

// `text` broken at blanks into lines of at most kLineWidth columns, the first behind `lead`, the
// others behind as many blanks as `lead` is long.
std::string Wrapped(std::string_view lead, std::string_view text) {
    std::string wrapped(lead);
    std::size_t lineLength = lead.size();
    bool lineEmpty = true;
    while (!text.empty()) {
        // For the last word find returns npos, which min turns into the length of what is left.
        const std::size_t end = std::min(text.find(' '), text.size());
        const std::string_view word = text.substr(0, end);
        // Drops the word and the blank behind it. The last word has no blank, and remove_prefix
        // beyond the end would be undefined, hence the min.
        text.remove_prefix(std::min(end + 1, text.size()));
        // The 1 counts the blank before the word: at length 75 a word of 4 still fits (80), one of
        // 5 starts a new line. An empty line is never broken, so a word too long for any line is
        // written whole instead of causing a blank line. Lengths are bytes, which equal columns
        // for ASCII text.
        if (!lineEmpty && lineLength + 1 + word.size() > kLineWidth) {
            wrapped.append("\n").append(lead.size(), ' ');
            lineLength = lead.size();
            lineEmpty = true;
        }
        if (!lineEmpty) {
            wrapped += ' ';
            ++lineLength;
        }
        wrapped += word;
        lineLength += word.size();
        lineEmpty = false;
    }
    // An empty text still gives the lead and a line end.
    return wrapped + '\n';
}

// Ends in a blank line of its own, so HelpFooter appends the next section directly behind it.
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
    "  vq824t-btr --batch pairs.txt --format csv > settings.csv\n"
    "                                     the settings of many pairs for a program\n"
    "  vq824t-btr --controllers           the controllers --host and --bus know\n"
    "  vq824t-btr --host sja1000@8 16 500k\n"
    "                                     the Linux adapter's matching setting\n"
    "  vq824t-btr --host pcan_usb@8 --show networkd,pcan-basic 16 500k\n"
    "                                     the same as a systemd-networkd [CAN]\n"
    "                                     section and a PCAN-Basic BTR0BTR1 word\n"
    "  vq824t-btr --host sja1000@8 --decode 1C40 16\n"
    "                                     the same for a register already set\n"
    "  vq824t-btr --host-json can0.json 16 500k\n"
    "                                     the same for the adapter that\n"
    "                                     ip -details -json link show wrote\n"
    "  vq824t-btr --bus bus.toml          does every pair of nodes work together\n"
    "\n"
    "Numbers: the whole argument is one decimal number (11.0592, 1.6e1); a baud\n"
    "rate may end in k or M. Anything else is a usage error (--as-typed reads\n"
    "as the window does).\n"
    "\n";

// The reference node's bands: "16 quanta up to 500k,\n                     10 above 500k, 8 above
// 800k".
std::string ReferenceNodesText() {
    const auto& bands = engine::kReferenceBands;
    std::string text;
    // The break after the first band is followed by 21 blanks, the column at which FiguresHelp
    // starts its explanations; change both together.
    for (std::size_t index = 0; index < bands.size(); ++index) {
        text.append(index == 0   ? ""
                    : index == 1 ? ",\n                     "
                                 : ", ")
            .append(std::to_string(bands[index].nb_tq));
        // The first band is described by its upper end, which is where the second begins. The
        // table therefore needs at least two bands, in rising order of above_bd.
        text.append(index == 0 ? " quanta up to " + BaudRateText(bands[1].above_bd)
                               : " above " + BaudRateText(bands[index].above_bd));
    }
    return text;
}

// What the figures mean, with the limits and targets taken from where they are kept.
std::string FiguresHelp() {
    std::string targets;
    for (const engine::FastRateSamplePoint& row : engine::kFastRateSamplePoints) {
        const bool first = targets.empty();
        targets.append(first ? "" : " and ")
            .append(ShortDecimalText(row.percent))
            .append(" % above ")
            .append(BaudRateText(row.above_bd));
    }
    // A worked case for the formulas: Nb 16, NTseg1 7, NTseg2 8, SJW 4 and no delay give prop 0,
    // ps1 7 and ps2 8. The sample point is 100 * 8 / 16 = 50 %, and the tolerance is the smaller
    // of 7 / 400 and 4 / 320, so 1.25 %. The inserted values sit in lines broken by hand and
    // nothing rewraps them, so a longer value needs a look at the line width.
    return "What the figures mean (ISO 11898-1 bit timing conditions):\n"
           "  real sample point  100 * (1 + NTseg1) / Nb, whole quanta; the list's SP=\n"
           "                     uses the unrounded bit, so they differ off an exact rate\n"
           "  segments           prop = ceil(t_prop / Tq), ps1 = NTseg1 - prop,\n"
           "                     ps2 = NTseg2; SJW at most " +
           std::string(SjwMaxFormula()) +
           "\n"
           "  tolerance          100 * min(min(ps1, ps2) / (2 * (13 * Nb - ps2)),\n"
           "                     SJW / (20 * Nb)), the clock deviation the bus survives\n"
           "  margin             tolerance - |error|: a rule of thumb; at or below 0 it is\n"
           "                     flagged\n"
           "  reference budget   2 * min(tolerance, a standard node's) - |error|, ppm: the\n"
           "                     room left for both oscillators beside a node set as CiA\n"
           "                     DS-102 recommends: " +
           ReferenceNodesText() +
           ",\n"
           "                     ps2 2, SJW 1, exactly at the rate\n"
           "  longest bus        max_round_trip_ns: the most quanta of NTseg1 that prop\n"
           "                     may take with the margin above 0 at the largest SJW\n"
           "                     (|error| 0 without a wanted rate), times Tq;\n"
           "                     max_bus_length_m: the longest bus whose round trip at\n"
           "                     --node-delay that holds, rounded down to 0.1 m\n"
           "  A propagation delay of 0 (no --prop-delay) overstates the tolerance of a\n"
           "  real bus: give the round trip, 2 * (length * " +
           std::to_string(engine::kSignalDelayNsPerM) +
           " ns/m + node delay),\n"
           "  or --bus-length and --node-delay.\n"
           "  Recommended: of the first of these tiers with a setting, (1) a reference\n"
           "  budget above 2 * --ppm and a margin of at least --min-margin (default:\n"
           "  above 0), (2) the budget and a margin above 0, (3) a margin above 0\n"
           "  (below_reference: not for a typical bus), (4) every usable setting;\n"
           "  then the smallest |error|, the sample point nearest the target (CiA:\n"
           "  " +
           ShortDecimalText(engine::kCiaSamplePointPercent) + " %; " + targets +
           ", as the Linux kernel\n"
           "  moves it), the largest tolerance, the first listed.\n";
}

// Fixed text throughout: the message form quoted at its end is not derived from the code that
// writes the messages, so a change there has to be repeated here.
constexpr std::string_view kBatchHelp =
    "Batches: --batch reads one CPU_MHZ BAUD_BD pair per line of FILE, or of\n"
    "standard input without FILE or for -. A UTF-8 byte-order mark at the start\n"
    "is skipped; LF, CR LF and CR all end a line. With --format\n"
    "text or table, a pair's messages are part of its block on standard output;\n"
    "with csv, json or c they go to standard error. Each names its line:\n"
    "\"vq824t-btr: line N: <message>\".\n";

// The bounds that keep every run's time and memory small, from the values that set them.
std::string LimitsHelp() {
    // Generic so that limits of different integer types each reach their own std::to_string
    // overload. Meant for whole numbers; values that may have decimals go through ShortDecimalText
    // elsewhere.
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
           "              each ip_details_json file too; at most " +
           number(engine::kBusNodesMax) + " nodes, " + number(files::kMostTomlValues) +
           "\n"
           "              keys and values, nested at most " +
           number(files::kDeepestTomlNesting) +
           " levels deep\n"
           "  --host-json each FILE of at most " +
           number(files::kLongestBusFileBytes) +
           " bytes\n"
           "  messages    quote at most " +
           number(kQuotedCharacters) + " characters of a text given (" +
           number(kQuotedPathCharacters) +
           " of a\n"
           "              file's name), control bytes written as \\xHH (\\0 for NUL);\n"
           "              so do the names of --bus's text report\n";
}

std::string CommonClocksHelp() {
    std::string text =
        "Common clocks (MHz), ranked by the number of rates whose setting is of tier\n"
        "1, then by the smallest reference budget among the rates, largest first:\n ";
    // The text so far ends in a line break and one blank, so the current line already holds one
    // column.
    std::size_t lineLength = 1;
    for (const double clock : engine::kCommonClocksMhz) {
        const std::string clockText = ShortDecimalText(clock);
        // The 1 is the blank put before each clock, and the limit is 78 columns, two short of the
        // full width. At length 70, "11.0592" just fits (78); at 71 it moves to a new line, whose
        // length is then 1 + 1 + 7 = 9.
        if (lineLength + 1 + clockText.size() > kLineWidth - 2) {
            text += "\n ";
            lineLength = 1;
        }
        text.append(" ").append(clockText);
        lineLength += 1 + clockText.size();
    }
    return text + '\n';
}

std::string ExitStatusHelp() {
    std::string text = "Exit status:\n";
    for (const ExitStatus& status : kExitStatuses) {
        // The lead "  2  " is five columns for a one-digit status, so Wrapped sets the
        // continuation lines under the start of the meaning. Rows follow the order of
        // kExitStatuses.
        text += Wrapped("  " + std::to_string(status.status) + "  ", status.meaning);
    }
    // With an empty lead the batch sentence starts at the left edge, as do its continuation lines.
    return text + Wrapped("", kBatchStatus);
}

} // namespace

// Hands the formatter out as CLI11's base type, so HelpFormatter can stay in the unnamed
// namespace. The forms are moved along, not copied again.
std::shared_ptr<CLI::Formatter> MakeHelpFormatter(std::vector<std::string> usageForms) {
    return std::make_shared<HelpFormatter>(std::move(usageForms));
}

// The rates on one line, joined by single blanks, with no line end and no wrapping; fitting the
// line width is left to the caller.
std::string StandardRatesText() {
    std::string text;
    for (const double rate : engine::kStandardBaudRates) {
        text.append(text.empty() ? "" : " ").append(BaudRateText(rate));
    }
    return text;
}

std::string SamplePointHelp() {
    std::string text = "sample point aimed at, % (default " +
                       ShortDecimalText(engine::kCiaSamplePointPercent) + ",";
    // The text already holds the default, so a flag, not emptiness, marks the first row. That row
    // starts a new line and the later ones follow behind commas. The comma after the default
    // expects at least one row.
    bool first = true;
    for (const engine::FastRateSamplePoint& row : engine::kFastRateSamplePoints) {
        text.append(first ? "\n" : ", ")
            .append(ShortDecimalText(row.percent))
            .append(" above ")
            .append(BaudRateText(row.above_bd));
        first = false;
    }
    return text + ")";
}

std::string HelpFooter() {
    std::string text(kExamplesHelp);
    text.append(FiguresHelp());
    AppendRecordFieldsHelp(text);
    text.append(CommonClocksHelp());
    // The clock, batch and limits sections each end in a single line end, so the extra one in
    // front of the next section makes the blank line between them. A section added here has to
    // follow the same pattern.
    text.append("\n").append(kBatchHelp);
    text.append("\n").append(LimitsHelp());
    text.append("\n").append(ExitStatusHelp());
    return text;
}

} // namespace vq::cli
