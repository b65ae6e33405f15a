/*
 * Turns argv into a CommandLine: CLI11 reads the options, and tables of bit masks decide which run
 * they ask for and whether they fit together. The parser's constructor declares the options.
 * During the parse, callbacks store values in the CommandLine or, where a value makes sense only
 * beside others, in the parser. CheckRun then picks the run from the set of options given, refuses
 * misfits and fills in derived values. Faults travel as CLI::ParseError to ParseCommandLine, which
 * writes out the help or version text and turns the rest into a UsageError.
 */
#include "cli/options.h"

#include "cli/exit_status.h"
#include "cli/help_text.h"
#include "cli/host_forms.h"
#include "cli/messages.h"
#include "cli/strict_number.h"
#include "engine/analysis/clock_finder.h"
#include "engine/analysis/reference_node.h"
#include "engine/model/controllers.h"
#include "engine/model/timing.h"
#include "engine/search/bit_timing.h"
#include "engine/search/input_fields.h"
#include "runtime/conversions.h"
#include "runtime/errors.h"
#include "runtime/shown_text.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

namespace vq::cli {
namespace {

// The most characters of a line of CLI11's usage messages, which quote arguments whole.
constexpr std::size_t kLongestParseMessageLine = 160;

// One row per output format. The option's help, the check of its value, the value stored and the
// names in messages are all read from these rows.
struct FormatName {
    Format format;
    std::string_view name;
    std::string_view help; // what it writes, for the option's help
};

// The order of the rows is the order in which the help, the set in braces and FormatList give the
// formats.
constexpr FormatName kFormatNames[] = {
    {Format::Text, "text", "text (default): the window's texts;"},
    {Format::Csv, "csv", "csv: a header and one line per proposal;"},
    {Format::Json, "json", "json: an array of one object per proposal;"},
    {Format::Table, "table", "table: the records aligned for reading;"},
    {Format::C, "c", "c: #defines of the recommended setting"},
};

// The arguments and options that decide whether a command line fits its run, as bits of a mask.
enum OptionId : unsigned {
    // The values are bit positions in OptionMask and indices of options_, so they must stay
    // consecutive from 0. When several options do not fit, CheckRun names the one that comes first
    // here.
    kCpuArgument,
    kBaudArgument,
    kFormatOption,
    kBatchOption,
    kDecodeOption,
    kDecodeRateOption, // --baud
    kClocksOption,
    kClockRangeOption,
    kControllersOption,
    kHostOption,
    kHostJsonOption,
    kShowOption,
    kBusOption,
    kAsTypedOption,
    kPropDelayOption,
    kSamplePointOption,
    kMaxErrorOption,
    kMinMarginOption,
    kPpmOption,
    kSjwOption,
    kAllOption,
    kBusLengthOption,
    kNodeDelayOption,
    // Must stay last: it is the size of options_ and the end of the loops over ids. OptionMask has
    // 32 bits, so there may be no more than 32 ids before it.
    kOptionCount,
};

using OptionMask = std::uint32_t;

// Sets one bit per id: {kCpuArgument, kBaudArgument}, with ids 0 and 1, gives binary 11, which is
// 3.
constexpr OptionMask Of(std::initializer_list<OptionId> ids) {
    OptionMask mask = 0;
    for (const OptionId id : ids) {
        mask |= OptionMask{1} << id;
    }
    return mask;
}

// The shift binds tighter than &, so this moves the bit of `id` to position 0 and tests it there.
// The mask may itself be an expression, such as given & kShaping.
constexpr bool Has(OptionMask mask, unsigned id) {
    return (mask >> id & 1) != 0;
}

using FormatMask = unsigned;

// The bit of a format is its enumerator's value; FormatList and CheckRun shift by the same value
// to test it.
constexpr FormatMask Formats(std::initializer_list<Format> formats) {
    FormatMask mask = 0;
    for (const Format format : formats) {
        mask |= 1u << static_cast<unsigned>(format);
    }
    return mask;
}

// The options that give the round trip of a bus by its length and node delay.
constexpr OptionMask kBusGeometry = Of({kBusLengthOption, kNodeDelayOption});
// The options that shape which settings are shown and recommended.
constexpr OptionMask kShaping =
    Of({kPropDelayOption, kSamplePointOption, kMaxErrorOption, kMinMarginOption, kPpmOption}) |
    kBusGeometry;
// The options of the C output.
constexpr OptionMask kCOnly = Of({kSjwOption, kAllOption});
constexpr FormatMask kTextCsvJson = Formats({Format::Text, Format::Csv, Format::Json});
constexpr FormatMask kEveryFormat =
    Formats({Format::Text, Format::Csv, Format::Json, Format::Table, Format::C});

// CheckRun reads a row in two steps. The selectors pick the run; after that, an option outside
// selectors, needs and takes is refused, so an option new to a run must be added to its row.
struct RunForm {
    Run run;
    std::string_view name;     // how a message names the run
    std::string_view synopsis; // its form in the usage, after the program's name
    OptionMask selectors;      // given all of them, the command line is this run (first row)
    OptionMask needs;          // what it cannot go without, beside its selectors
    // The message shown after the run's name when part of `needs` is not given; it is empty in the
    // rows whose `needs` is 0.
    std::string_view needsText;
    OptionMask takes; // what else it takes
    FormatMask formats;
    // The window's texts are what they are: the shaping options need a format of records.
    bool windowTextsInText = false;
};

// FormOf finds a row by its run, so the order of rows has no effect; priority is kRunOrder's. A
// new run needs a row here, a place in kRunOrder and one in the usage list of Describe. The
// --decode rows leave out kCpuArgument because CPU_MHZ is there the second value of --decode: in
// `16 --decode 7600 16` the leading 16 is a separate argument and is refused.
constexpr RunForm kRunForms[] = {
    {Run::Pair, "CPU_MHZ BAUD_BD", "[OPTIONS] CPU_MHZ BAUD_BD", Of({kCpuArgument, kBaudArgument}),
     0, "", Of({kFormatOption, kAsTypedOption}) | kShaping | kCOnly, kEveryFormat, true},
    {Run::StandardRates, "CPU_MHZ alone", "[OPTIONS] CPU_MHZ", Of({kCpuArgument}), 0, "",
     Of({kFormatOption, kAsTypedOption}) | kShaping | kCOnly,
     Formats({Format::Text, Format::Csv, Format::Json, Format::C})},
    {Run::Batch, "--batch", "[OPTIONS] --batch [FILE]", Of({kBatchOption}), 0, "",
     Of({kFormatOption, kAsTypedOption}) | kShaping | kCOnly, kEveryFormat, true},
    {Run::HostDecode, "--host with --decode", "[OPTIONS] --host HOSTS --decode BTR_HEX CPU_MHZ",
     Of({kHostOption, kDecodeOption}), 0, "",
     Of({kFormatOption, kAsTypedOption, kPropDelayOption, kDecodeRateOption, kHostJsonOption,
        kShowOption}) |
         kBusGeometry,
     kTextCsvJson},
    {Run::Host, "--host", "[OPTIONS] --host HOSTS CPU_MHZ BAUD_BD", Of({kHostOption}),
     Of({kCpuArgument, kBaudArgument}), "needs CPU_MHZ and BAUD_BD, or --decode BTR_HEX CPU_MHZ",
     Of({kFormatOption, kAsTypedOption, kHostJsonOption, kShowOption}) | kShaping, kTextCsvJson},
    {Run::Decode, "--decode", "[OPTIONS] --decode BTR_HEX CPU_MHZ", Of({kDecodeOption}), 0, "",
     Of({kFormatOption, kAsTypedOption, kPropDelayOption, kDecodeRateOption}) | kBusGeometry,
     kTextCsvJson},
    {Run::Clocks, "--clocks", "[OPTIONS] --clocks RATE...", Of({kClocksOption}), 0, "",
     Of({kFormatOption, kAsTypedOption, kClockRangeOption}) | kShaping, kTextCsvJson},
    {Run::Controllers, "--controllers", "[--format FORMAT] --controllers", Of({kControllersOption}),
     0, "", Of({kFormatOption}), kTextCsvJson},
    {Run::Bus, "--bus", "[--format FORMAT] --bus FILE", Of({kBusOption}), 0, "",
     Of({kFormatOption}), Formats({Format::Text, Format::Json})},
};

// Options that belong to another: the value of --baud is that of --decode's register.
constexpr std::pair<OptionId, OptionId> kOptionNeeds[] = {
    {kClockRangeOption, kClocksOption},
    {kDecodeRateOption, kDecodeOption},
    {kBusLengthOption, kNodeDelayOption},
    {kNodeDelayOption, kBusLengthOption},
};

// Options that select the runs of another: --host-json names hosts as --host does. Where it
// stands without the other, messages name the run after it ("--host-json with --decode").
constexpr std::pair<OptionId, OptionId> kOptionSelectsAs[] = {
    {kHostJsonOption, kHostOption},
};

// Options that give the same value another way: the round trip is --prop-delay's or the bus's.
constexpr std::pair<OptionId, OptionId> kOptionExcludes[] = {
    {kBusLengthOption, kPropDelayOption},
    {kNodeDelayOption, kPropDelayOption},
};

// The selectors of the runs, most specific first, so that a command line with two of them
// names the other as not fitting: `--batch --decode 7600 16` is --decode's, and --batch does not
// go with it.
constexpr std::array<Run, std::size(kRunForms)> kRunOrder = {
    Run::Controllers, Run::Bus,   Run::HostDecode, Run::Host,          Run::Decode,
    Run::Clocks,      Run::Batch, Run::Pair,       Run::StandardRates,
};

// Returns a reference into the constant table, so CheckRun can keep the address of the row it
// gets.
const RunForm& FormOf(Run run) {
    for (const RunForm& form : kRunForms) {
        if (form.run == run) {
            return form;
        }
    }
    throw InvalidArgument("no such run");
}

// "text, csv or json"
std::string FormatList(FormatMask formats) {
    // The names are gathered first because the separator before a name depends on whether it is
    // the last.
    std::vector<std::string_view> names;
    for (const FormatName& format : kFormatNames) {
        if ((formats >> static_cast<unsigned>(format.format) & 1) != 0) {
            names.push_back(format.name);
        }
    }
    std::string list;
    for (std::size_t index = 0; index < names.size(); ++index) {
        // Three names give "", ", " and " or ", hence "text, csv or json"; two give "text or
        // json". The test for index 0 comes first, so a single name gets no " or ".
        list += index == 0 ? "" : index + 1 == names.size() ? " or " : ", ";
        list += names[index];
    }
    return list;
}

// Reads a text into a number, or nothing when the text is refused.
using NumberReader = std::function<std::optional<double>(std::string_view)>;

// Accepts the texts that `read` takes; refuses the others with `what` and the text.
CLI::Validator Accepting(NumberReader read, std::string what) {
    // CLI11 takes an empty string from a validator as acceptance and any other as the error
    // message. The empty description matters too: CLI11 would add a description to the option's
    // type name in the help.
    return CLI::Validator(
        [read = std::move(read), what = std::move(what)](std::string& text) {
            return read(text) ? std::string() : what + ": " + ShownText(text);
        },
        "");
}

// A strict decimal number that `accept` takes.
NumberReader DecimalWhere(std::function<bool(double)> accept) {
    // The predicate is asked only once StrictDecimal has given a value, so it need not deal with
    // unreadable text.
    return [accept = std::move(accept)](std::string_view text) -> std::optional<double> {
        const std::optional<double> value = StrictDecimal(text);
        return value && accept(*value) ? value : std::nullopt;
    };
}

// A baud rate in the window's range, k or M allowed.
std::optional<double> BaudRateInRange(std::string_view text) {
    // An unreadable text and a rate out of range both come back as nothing, so the one message
    // kRateWhat has to cover both cases.
    const std::optional<double> value = StrictBaudRate(text);
    return value && engine::InRange(engine::kBaudrateField, *value) ? value : std::nullopt;
}

constexpr std::string_view kRateWhat =
    "RATE must be a baud rate in ]0;1000000] (such as 500000 or 500k)";

// An option whose value `read` gives (a text it refuses is a usage error saying `what`), handed
// to `store` once read.
CLI::Option* AddNumberOption(CLI::App& app, const std::string& name, const std::string& placeholder,
                             const std::string& help, NumberReader read, const std::string& what,
                             std::function<void(double)> store) {
    // The check must stay before `each`: CLI11 applies them to a value in the order they were
    // added and stops at the first failure, so `store` dereferences a result that is known to
    // exist. The text is read twice, once to check it and once to store it, which needs `read` to
    // give the same answer both times.
    return app.add_option(name)
        ->description(help)
        ->type_name(placeholder)
        ->check(Accepting(read, what))
        ->each([read, store = std::move(store)](const std::string& text) { store(*read(text)); });
}

// The definitions, and the checks that the command line fits one run.
class CommandLineParser {
public:
    // Declares all options at once, so app() is ready to parse as soon as the parser is built.
    explicit CommandLineParser(CommandLine& line)
        : line_(line)
        , app_("Bit timing register (BTR) values of the VQ824T CAN module for a CPU\n"
               "frequency and a baud rate, what they mean on a bus, and which to take.",
               std::string(kProgramName)) {
        Describe();
    }

    CLI::App& app() { return app_; }

private:
    void Describe();
    void DescribeBusGeometry();
    void DescribeShow();
    void CheckRun();
    void ReadClockRange();

    // Gives the slot itself, so that Describe can fill it and CheckRun can compare the pointer in
    // it with those of CLI11's parse order.
    CLI::Option*& option(OptionId id) { return options_[id]; }

    // The callbacks write through this reference and through `this`, so the CommandLine must
    // outlive the parse and the parser must stay where it was built.
    CommandLine& line_;
    CLI::App app_;
    // The options belong to app_; these are plain pointers to them. Describe must fill every slot,
    // because CheckRun calls count() on each without testing for null.
    std::array<CLI::Option*, kOptionCount> options_{};
    std::vector<std::string> decodeTexts_; // BTR_HEX CPU_MHZ, and any argument beyond them
    std::vector<double> clockRangeMhz_;    // FROM TO STEP
    // Optional rather than 0 by default, since 0 is a length and a delay that may be given.
    std::optional<int> busLengthM_;        // --bus-length
    std::optional<int> nodeDelayNs_;       // --node-delay
};

// The order of the calls shows outside: CLI11 lists options in the order they were added and fills
// the plain arguments in that order too, so CPU_MHZ must be added before BAUD_BD. Options whose
// callbacks append values or need a check of their own are finished by further calls on the
// returned pointer.
void CommandLineParser::Describe() {
    CommandLine& line = line_;
    engine::ChoiceOptions& choice = line.options.choice;
    std::vector<std::string> usageForms;
    // This is the order in which the usage shows the forms, apart from kRunOrder, which puts the
    // most specific run first.
    for (const Run run : {Run::Pair, Run::StandardRates, Run::Batch, Run::Decode, Run::Clocks,
                          Run::Host, Run::HostDecode, Run::Controllers, Run::Bus}) {
        usageForms.emplace_back(FormOf(run).synopsis);
    }
    app_.formatter(MakeHelpFormatter(std::move(usageForms)));
    // Made only when the help is shown: a run that computes pays nothing for it.
    app_.footer(std::function<std::string()>(HelpFooter));
    // --help and --version come last in the list.
    app_.set_help_flag();

    // This argument and BAUD_BD are stored as text with no check here, because --as-typed changes
    // how they are to be read and may come later on the command line.
    option(kCpuArgument) =
        app_.add_option("CPU_MHZ", line.cpuText,
                        "CPU frequency that clocks the CAN module,\nMHz, in ]0;20]")
            ->type_name("");
    option(kBaudArgument) =
        app_.add_option(
                "BAUD_BD", line.baudText,
                "wanted baud rate, Bd, in ]0;1000000], with\nan optional k or M (500k, 1M); "
                "without\n"
                "it, the recommended setting for each of\n" +
                    StandardRatesText())
            ->type_name("");

    // Both texts come from kFormatNames, one help line per format and the names in braces, so a
    // new row appears in the help and in the error message without a change here.
    std::string formatHelp;
    std::string formatSet;
    for (const FormatName& format : kFormatNames) {
        formatHelp.append(formatHelp.empty() ? "" : "\n").append(format.help);
        formatSet.append(formatSet.empty() ? "{" : ",").append(format.name);
    }
    formatSet += '}';
    option(kFormatOption) = app_.add_option("--format")
                                ->description(formatHelp)
                                ->type_name("FORMAT")
                                ->check(CLI::Validator(
                                    [formatSet](std::string& text) {
                                        // The comparison is exact, so "CSV" is refused with the
                                        // whole set named.
                                        for (const FormatName& format : kFormatNames) {
                                            if (text == format.name) {
                                                return std::string();
                                            }
                                        }
                                        return ShownText(text) + " not in " + formatSet;
                                    },
                                    formatSet))
                                ->each([&line](const std::string& text) {
                                    // Runs after the check has accepted the text, so a row
                                    // matches. Without --format, line.format keeps the value it
                                    // had before the parse.
                                    for (const FormatName& format : kFormatNames) {
                                        if (text == format.name) {
                                            line.format = format.format;
                                        }
                                    }
                                });
    // The file is optional, as cat's is: no FILE, or "-", is standard input.
    option(kBatchOption) = app_.add_option("--batch", line.batchPath,
                                           "read \"CPU_MHZ BAUD_BD\" pairs from FILE (none\n"
                                           "or - for standard input), one per line; in\n"
                                           "text format each pair's block ends with an\n"
                                           "empty line")
                               ->expected(0, 1)
                               ->type_name("[FILE]");
    // The option takes what follows it, so that an argument too many is named rather than read
    // as one of its two values.
    option(kDecodeOption) =
        app_.add_option("--decode", decodeTexts_,
                        "check a register value at a CPU frequency:\nits fields, SJW in quanta, "
                        "time quantum,\nreal baud rate and sample point, segments\nfor "
                        "--prop-delay, tolerance at its SJW;\nwarns of an SJW above a phase "
                        "segment and\nof Nb outside " +
                            std::to_string(engine::kListNbFewest) + ".." +
                            std::to_string(engine::kListNbMost) + " (text, csv or json)")
            ->expected(2, CLI::detail::expected_max_vector_size)
            ->option_text("BTR_HEX CPU_MHZ")
            ->check(CLI::Validator(
                        [](std::string& text) {
                            // The check applies to index 0, the BTR_HEX; the CPU_MHZ after it is
                            // not examined here. CheckRun dereferences RegisterHexValue of the
                            // same text and relies on this check.
                            return RegisterHexValue(text) ? std::string()
                                                          : "BTR_HEX must be 1 to 4 hexadecimal "
                                                            "digits, with or without 0x: " +
                                                                ShownText(text);
                        },
                        "")
                        .application_index(0));
    option(kDecodeRateOption) = AddNumberOption(
        app_, "--baud", "RATE",
        "wanted baud rate of --decode, Bd (k or M\nallowed): adds the error and margin; with\n"
        "--host, the bus's rate (default: the\nregister's real rate)",
        BaudRateInRange, std::string(kRateWhat),
        [&line](double rate) { line.decodeRateBd = rate; });
    // The store appends, so the rates keep the order in which they were typed and a repeated rate
    // stays repeated. The widened count is needed because an option added without a variable would
    // take a single value.
    option(kClocksOption) =
        AddNumberOption(app_, "--clocks", "RATE...",
                        "which clock to fit: for each clock, the\nrecommended setting for each "
                        "RATE (Bd,\nk or M allowed), one line per clock, the\nbest first",
                        BaudRateInRange, std::string(kRateWhat),
                        [&line](double rate) { line.clockRatesBd.push_back(rate); })
            ->expected(1, CLI::detail::expected_max_vector_size)
            ->allow_extra_args(true);
    // Shared by --clock-range and --min-margin. It sets no lower bound, so a negative margin is
    // not refused by it.
    const NumberReader finite = DecimalWhere([](double value) { return std::isfinite(value); });
    const NumberReader clockBound =
        DecimalWhere([](double value) { return engine::InRange(engine::kCpuFreqField, value); });
    // The callback appends FROM, TO and STEP in turn, and expected(3) keeps the list at either no
    // values or three; ReadClockRange indexes it on that ground.
    option(kClockRangeOption) =
        AddNumberOption(app_, "--clock-range", "FROM TO STEP",
                        "the clocks FROM + i * STEP up to TO, MHz,\ninstead of the common "
                        "crystals",
                        finite, "FROM, TO and STEP must be decimal numbers of MHz",
                        [this](double mhz) { clockRangeMhz_.push_back(mhz); })
            ->expected(3)
            ->allow_extra_args(false);
    // The index limits each of these checks to FROM (0) or TO (1). STEP is a step and not a clock,
    // so it has just the finite check here; a range that engine::ClockRange refuses is reported by
    // ReadClockRange.
    for (const int bound : {0, 1}) {
        option(kClockRangeOption)
            ->check(CLI::Validator(
                        [clockBound](std::string& text) {
                            return clockBound(text) ? std::string()
                                                    : "FROM and TO must lie in ]0;20] MHz";
                        },
                        "")
                        .application_index(bound));
    }
    option(kControllersOption) =
        app_.add_flag("--controllers")
            ->description("list the controllers that --host and --bus\nknow, with their limits "
                          "(format text,\ncsv or json)");
    // HOSTS is kept as one text. Its parts between the commas are not checked during the parse,
    // unlike the names of --show.
    option(kHostOption) =
        app_.add_option("--host")
            ->description("the Linux host adapters' settings that\nmatch the recommended VQ824T "
                          "setting for\nCPU_MHZ and BAUD_BD, or the register of\n--decode: "
                          "CONTROLLER@CLOCK_MHZ (the CAN\nclock ip -details reports), several "
                          "joined\nby commas (format text, csv or json)")
            ->type_name("HOSTS")
            ->each([&line](const std::string& text) { line.hosts = text; });
    option(kHostJsonOption) =
        app_.add_option("--host-json")
            ->description("as --host, for the adapter that each FILE\ndescribes (the output of ip "
                          "-details -json\n"
                          "link show DEVICE: its controller, limits\nand CAN clock); several "
                          "joined by commas;\nwith --host, the hosts of the option given\nfirst "
                          "come first")
            ->type_name("FILES")
            ->each([&line](const std::string& text) { line.hostJsonFiles = text; });
    DescribeShow();
    option(kBusOption) = app_.add_option("--bus", line.busPath,
                                         "check every node and pair of the bus\ndescribed "
                                         "in the TOML file FILE (- for\nstandard input; "
                                         "format text or json)")
                             ->type_name("FILE");
    option(kAsTypedOption) =
        app_.add_flag("--as-typed", line.asTyped,
                      "read CPU_MHZ and BAUD_BD as the window's\nboxes do (as many characters as "
                      "each box\ntakes, the number at their start, blanks\nskipped), not strictly");
    option(kPropDelayOption) = AddNumberOption(
        app_, "--prop-delay", "NS",
        "round-trip propagation delay, ns: the bus\nthere and back plus transceiver and\n"
        "controller delays (default 0)",
        DecimalWhere([](double value) { return std::isfinite(value) && value >= 0; }),
        "NS must be a decimal number of nanoseconds, 0 or more", [&line, &choice](double ns) {
            // Sets delayGiven beside the value, so that a typed 0 can be told from the default of
            // 0.
            choice.t_prop_ns = ns;
            line.options.delayGiven = true;
        });
    DescribeBusGeometry();
    // Both ends are excluded: 0 and 100 are refused, 87.5 is taken.
    option(kSamplePointOption) =
        AddNumberOption(app_, "--sample-point", "PCT", SamplePointHelp(),
                        DecimalWhere([](double value) { return value > 0 && value < 100; }),
                        "PCT must be a decimal number of percent above 0 and below 100",
                        [&choice](double percent) { choice.samplePointTargetPercent = percent; });
    option(kMaxErrorOption) = AddNumberOption(
        app_, "--max-error", "PCT", "keep only settings with |error| <= PCT, %",
        DecimalWhere([](double value) { return std::isfinite(value) && value >= 0; }),
        "PCT must be a decimal number of percent, 0 or more",
        [&choice](double percent) { choice.maxErrorPercent = percent; });
    option(kMinMarginOption) = AddNumberOption(
        app_, "--min-margin", "PCT",
        "recommend settings that leave a margin of\nat least PCT %, and rank --clocks by it\n"
        "(default: any margin above 0); when none\nleaves it, the best usable one",
        finite, "PCT must be a decimal number of percent",
        [&choice](double percent) { choice.minMarginPercent = percent; });
    // One percent is 10000 ppm, so a tolerance of 1.5 % would give 15000. The limit itself is
    // excluded: N must stay below it.
    const double mostPpm = 1e4 * engine::LargestReferenceTolerancePercent();
    option(kPpmOption) = AddNumberOption(
        app_, "--ppm", "N",
        "each oscillator's tolerance, ppm (crystal,\ntemperature and ageing together): the\n"
        "recommended setting leaves room for it\nbeside a standard node (default 0; 100\n"
        "for ordinary crystals)",
        DecimalWhere([mostPpm](double value) { return value >= 0 && value < mostPpm; }),
        "N must be a decimal number of ppm, 0 or more and below " + ShortDecimalText(mostPpm) +
            " (a standard node's largest tolerance)",
        [&choice](double ppm) { choice.oscillatorPpm = ppm; });
    option(kSjwOption) =
        app_.add_option("--sjw")
            ->description("SJW of the C output, 1 to " +
                          std::to_string(engine::kVq824tLimits.sjw_max_tq) +
                          " quanta\n(default: the setting's largest, sjw_max_tq)")
            ->type_name("N")
            ->check(CLI::Range(1, engine::kVq824tLimits.sjw_max_tq).description(""))
            ->each([&line](const std::string& text) {
                // The result of the cast needs no test, because CLI::Range has already read the
                // same text as an int between 1 and the limit. The empty description given to that
                // check keeps its own wording out of the help.
                int sjw = 0;
                CLI::detail::lexical_cast(text, sjw);
                line.options.sjw = sjw;
            });
    option(kAllOption) = app_.add_flag("--all", line.options.all,
                                       "C for every setting, not only the\nrecommended one");

    app_.set_help_flag("-h,--help", "show this help and exit");
    app_.set_version_flag("-V,--version", std::string(kProgramName) + " " + VQ_VERSION_TEXT,
                          "show the version and exit");
    // CLI11 calls this after the values of all options have been stored, which CheckRun depends
    // on. With --help or --version the parse ends earlier, so those work beside options that would
    // not fit together.
    app_.callback([this] { CheckRun(); });
}

// Whole metres and whole ns from 0, as the details window's boxes take them.
void CommandLineParser::DescribeBusGeometry() {
    // Equality with its floor makes the value whole: 12 passes and 12.5 does not. The upper bound,
    // an int, also makes the casts to int in the two callbacks below exact.
    const auto wholeUpTo = [](int most) {
        return DecimalWhere([most](double value) {
            return value >= 0 && value <= most && std::floor(value) == value;
        });
    };
    option(kBusLengthOption) = AddNumberOption(
        app_, "--bus-length", "M",
        "bus length, m, with --node-delay: the round\ntrip 2 * (M * " +
            std::to_string(engine::kSignalDelayNsPerM) + " ns/m + NS) in place of\n--prop-delay",
        wholeUpTo(engine::kBusLengthMaxM),
        "M must be a whole number of metres from 0 to " + std::to_string(engine::kBusLengthMaxM),
        [this](double metres) { busLengthM_ = static_cast<int>(metres); });
    // The delay is kept in the parser, as the length is, because the round trip needs both;
    // CheckRun combines them when the parse is over.
    option(kNodeDelayOption) = AddNumberOption(
        app_, "--node-delay", "NS",
        "delay of each node (transceiver and\ncontroller), ns, with --bus-length; the\nrecords "
        "gain max_bus_length_m, the longest\nbus at this node delay",
        wholeUpTo(engine::kNodeDelayMaxNs),
        "NS must be a whole number of nanoseconds from 0 to " +
            std::to_string(engine::kNodeDelayMaxNs),
        [this](double ns) { nodeDelayNs_ = static_cast<int>(ns); });
}

// --show FORMS: the names checked whole before the run, so that a wrong one is a usage error.
void CommandLineParser::DescribeShow() {
    // The check and the callback both call ReadHostForms. The callback's call repeats one that has
    // already succeeded on the same text, so it has no failure to handle.
    option(kShowOption) =
        app_.add_option("--show")
            ->description("the forms of each host's setting that the\ntext gives, joined by "
                          "commas (default\nip,registers): ip (the ip link command),\nnetworkd "
                          "(the [CAN] section of a systemd\n.network file), python-can (a\n"
                          "can.BitTiming), pcan-basic (PCAN-Basic's\nBTR0BTR1 word), registers "
                          "(the adapter's\nown)")
            ->type_name("FORMS")
            ->check(CLI::Validator(
                [](std::string& text) {
                    // The exception becomes the validator's error text here, so that CLI11 reports
                    // it as a fault of --show.
                    try {
                        ReadHostForms(text);
                        return std::string();
                    } catch (const InvalidArgument& invalid) {
                        return std::string(invalid.what());
                    }
                },
                HostFormSet()))
            ->each([this](const std::string& text) { line_.hostForms = ReadHostForms(text); });
}

// Fills clocksMhz from the three typed numbers or from the common crystals, then limits the work.
// It needs clockRatesBd to be complete, which holds because CheckRun calls it after the parse.
void CommandLineParser::ReadClockRange() {
    if (clockRangeMhz_.empty()) {
        line_.clocksMhz.assign(engine::kCommonClocksMhz.begin(), engine::kCommonClocksMhz.end());
    } else {
        try {
            line_.clocksMhz =
                engine::ClockRange(clockRangeMhz_[0], clockRangeMhz_[1], clockRangeMhz_[2]);
        } catch (const InvalidArgument& invalid) {
            // Thrown anew as a CLI11 error so that it takes the same way out as other usage
            // errors, under the name of the option.
            throw CLI::ValidationError("--clock-range", invalid.what());
        }
    }
    // The work is one choice per clock and rate: 40 clocks and 12 rates make 480. The product is
    // taken in double, so that it cannot wrap around as an integer product could.
    const double choices = static_cast<double>(line_.clocksMhz.size()) *
                           static_cast<double>(line_.clockRatesBd.size());
    if (choices > static_cast<double>(engine::kMostClockChoices)) {
        throw CLI::ValidationError(
            clockRangeMhz_.empty() ? "--clocks" : "--clock-range",
            std::to_string(line_.clocksMhz.size()) + " clocks x " +
                std::to_string(line_.clockRatesBd.size()) + " rates are more than the " +
                std::to_string(engine::kMostClockChoices) +
                " choices the clock finder makes: take fewer clocks (a larger STEP) or rates");
    }
}

// The checks go from single options to the whole line: pairs of options first, then the run, then
// what fits that run and its format. The values derived from several options are set after these
// checks, so they can count on a consistent command line.
void CommandLineParser::CheckRun() {
    // For `--decode 7600 16 500k 1M` the range from rbegin to rend - 2 holds 1M and 500k, leaving
    // out the two values that belong to the option. CLI11 turns the list round again in its
    // message.
    if (decodeTexts_.size() > 2) {
        // CLI11 lists these arguments last first.
        throw CLI::ExtrasError(
            std::vector<std::string>(decodeTexts_.rbegin(), decodeTexts_.rend() - 2));
    }
    // Collects what was really typed, one bit per option. The later messages go by this mask, so
    // options that are merely implied must not be added to it.
    OptionMask given = 0;
    for (unsigned id = 0; id < kOptionCount; ++id) {
        given |= options_[id]->count() != 0 ? OptionMask{1} << id : 0;
    }
    const auto name = [this](unsigned id) { return options_[id]->get_name(); };
    // Done before a run is chosen, so that `--baud 500k 16` is told that --baud needs --decode,
    // and not that it does not go with CPU_MHZ alone.
    for (const auto& [option, needed] : kOptionNeeds) {
        if (Has(given, option) && !Has(given, needed)) {
            throw CLI::ValidationError(name(option), "needs " + name(needed));
        }
    }
    for (const auto& [option, excluded] : kOptionExcludes) {
        if (Has(given, option) && Has(given, excluded)) {
            throw CLI::ValidationError(name(option), "does not go with " + name(excluded) +
                                                         ": give the round trip one way");
        }
    }
    // A separate copy, used for the choice of the run alone: --host-json sets the bit of --host
    // here, while `given` still shows that --host was not typed.
    OptionMask selecting = given;
    for (const auto& [option, selected] : kOptionSelectsAs) {
        selecting |= Has(given, option) ? Of({selected}) : 0;
    }
    const RunForm* form = nullptr;
    // The first run whose selectors are all present wins, so a run whose selectors include
    // another's must stand before it in kRunOrder. With --host and --decode both given,
    // Run::HostDecode, Run::Host and Run::Decode would all match; in the same way CPU_MHZ with
    // BAUD_BD matches both Run::Pair and Run::StandardRates.
    for (const Run run : kRunOrder) {
        if ((selecting & FormOf(run).selectors) == FormOf(run).selectors) {
            form = &FormOf(run);
            break;
        }
    }
    // The pairs' file may also stand apart from --batch, as a file operand does
    // (`--batch --format csv pairs.txt`): then it was read as CPU_MHZ.
    if (form != nullptr && form->run == Run::Batch && line_.batchPath.empty() &&
        Has(given, kCpuArgument) && !Has(given, kBaudArgument)) {
        // The text moves to the path and cpuText is left empty. The bit must go as well, or the
        // check below would refuse CPU_MHZ as not fitting --batch. With two loose arguments this
        // step is skipped, and that check names CPU_MHZ.
        line_.batchPath = std::exchange(line_.cpuText, {});
        given &= ~Of({kCpuArgument});
    }
    // The run's name in messages, after the option that selected it.
    std::string runName(form != nullptr ? form->name : "");
    for (const auto& [option, selected] : kOptionSelectsAs) {
        // For --host-json with --decode, "--host with --decode" becomes "--host-json with
        // --decode". A name with another beginning, such as "--bus", or the empty one when no run
        // was found, is left alone.
        if (Has(given, option) && !Has(given, selected) && runName.starts_with(name(selected))) {
            runName.replace(0, name(selected).size(), name(option));
        }
    }
    // Reached when none of the selecting options is given, as with --format json alone. The exit
    // code is passed because CLI11's constructor with a name alone would add " is required" to the
    // text.
    if (form == nullptr) {
        throw CLI::RequiredError("CPU_MHZ is required, unless --batch, --decode, --clocks, "
                                 "--controllers or --bus is given",
                                 CLI::ExitCodes::RequiredError);
    }
    // For `--controllers 16` this names CPU_MHZ as not going with --controllers. The first misfit
    // in the order of OptionId ends the check.
    for (unsigned id = 0; id < kOptionCount; ++id) {
        if (Has(given, id) && !Has(form->selectors | form->needs | form->takes, id)) {
            throw CLI::ValidationError(name(id), "does not go with " + runName);
        }
    }
    // Selectors need no such test, since the run was chosen by having them. `--host HOSTS 16` is
    // refused here, because BAUD_BD is not given.
    if ((given & form->needs) != form->needs) {
        throw CLI::ValidationError(runName, std::string(form->needsText));
    }
    // `--format table --clocks 500k` ends here with "--clocks writes text, csv or json".
    if ((form->formats >> static_cast<unsigned>(line_.format) & 1) == 0) {
        throw CLI::ValidationError("--format", runName + " writes " + FormatList(form->formats));
    }
    // Holds for the pair and batch runs. CPU_MHZ alone does not set the flag, so there the shaping
    // options work with text too. Text is taken out of the list in the message, since it is the
    // format being refused.
    if (form->windowTextsInText && line_.format == Format::Text) {
        for (unsigned id = 0; id < kOptionCount; ++id) {
            if (Has(given & kShaping, id)) {
                throw CLI::ValidationError(
                    name(id), "shapes records only: use it with --format " +
                                  FormatList(form->formats & ~Formats({Format::Text})));
            }
        }
    }
    // The runs that take --sjw and --all also write C, so the advice in this message can be
    // followed.
    if (line_.format != Format::C) {
        for (unsigned id = 0; id < kOptionCount; ++id) {
            if (Has(given & kCOnly, id)) {
                throw CLI::ValidationError(name(id), "needs --format c");
            }
        }
    }
    // The runs that take --show write text, csv and json, so the message names csv or json.
    if (Has(given, kShowOption) && line_.format != Format::Text) {
        throw CLI::ValidationError(name(kShowOption),
                                   "chooses the forms of the text: the records of --format " +
                                       FormatList(form->formats & ~Formats({Format::Text})) +
                                       " hold them all");
    }
    line_.run = form->run;
    if (Has(given, kHostOption) && Has(given, kHostJsonOption)) {
        const auto& order = app_.parse_order();
        // parse_order lists the options as they came on the command line, so the first of the two
        // found there tells which was given first. The search finds one, as both are known to be
        // given, and its result can be dereferenced.
        line_.hostJsonFirst = *std::ranges::find_if(order, [this](const CLI::Option* parsed) {
            return parsed == option(kHostOption) || parsed == option(kHostJsonOption);
        }) == option(kHostJsonOption);
    }
    // A list that is not empty holds two values here: the option demands at least two, and more
    // were refused at the top. cpuText has nothing to lose, because the --decode runs refuse a
    // separate CPU_MHZ.
    if (!decodeTexts_.empty()) {
        line_.BTR = *RegisterHexValue(decodeTexts_[0]);
        line_.cpuText = decodeTexts_[1];
    }
    if (form->run == Run::Clocks) {
        ReadClockRange();
    }
    // Both given, as kOptionNeeds makes sure.
    if (busLengthM_ && nodeDelayNs_) {
        // Replaces the delay that --prop-delay would set; kOptionExcludes has made sure that it
        // was not given too.
        line_.options.choice.t_prop_ns = engine::RoundTripDelayNs(*busLengthM_, *nodeDelayNs_);
        line_.options.delayGiven = true;
        line_.options.nodeDelayNs = *nodeDelayNs_;
    }
}

} // namespace

// Returns true when there is a run to carry out and false when the help or version was written to
// `out`; throws UsageError when the command line is refused. In the last two cases `line` may be
// partly filled, as callbacks store values while the parse goes on.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine& line, Output& out) {
    CommandLineParser parser(line);
    try {
        parser.app().parse(argc, argv);
        return true;
    } catch (const CLI::ParseError& parseError) {
        // Despite its name, App::exit does not end the process: it writes to the streams it is
        // given and returns a status. Help and version text goes to the first stream, error
        // messages to the second, so for a refused line nothing is printed here and the message
        // travels in the UsageError.
        std::ostringstream outText;
        std::ostringstream errText;
        // --help and --version end the parse too, with CLI11's status 0.
        const bool refused = parser.app().exit(parseError, outText, errText) != 0;
        out.Write(outText.str());
        if (!refused) {
            return false;
        }
        // CLI11's messages quote the arguments whole: each line is shown as a quote is. The
        // last line's end is the message's.
        std::string message = ShownText(errText.str(), kLongestParseMessageLine, true);
        if (message.ends_with('\n')) {
            message.pop_back();
        }
        throw UsageError(message);
    }
}

} // namespace vq::cli
