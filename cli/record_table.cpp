/*
 * Turns a Record into CSV or JSON bytes and describes the same fields in the help and in a
 * Markdown table, all from one constant table of rows. A RecordKind names the fields of one sort
 * of output in their order. The RecordWriter's constructor resolves its kinds into rows, reader
 * functions and ready-made leads. Of then reads each member through its reader into a FieldValue
 * and lets std::visit choose the Write overload for the type held. The writer keeps its buffer and
 * the texts of recent doubles from one record to the next, so the view Of returns lasts only until
 * its next call.
 */
#include "cli/record_table.h"

#include "engine/btr_register.h"
#include "engine/controllers.h"
#include "engine/host_match.h"
#include "engine/result_texts.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace vq::cli {
namespace {

// A member's value as a field: a count as a whole number, an absent value as monostate.
FieldValue ValueOf(int value) {
    // The cast names the variant's whole-number alternative outright, the one State::Write prints
    // as a decimal number.
    return static_cast<std::int64_t>(value);
}

// Takes the members no other overload fits better. A text ends up as a std::string_view, which
// owns no characters, so they must outlive the FieldValue.
template <class T> FieldValue ValueOf(const T& value) {
    return value;
}

// More specialised than the plain template, so an optional member comes here. A value it holds
// goes through ValueOf again, so an optional int still becomes a whole number; an empty one
// becomes the default FieldValue.
template <class T> FieldValue ValueOf(const std::optional<T>& value) {
    return value ? ValueOf(*value) : FieldValue();
}

// Being no template, this wins over the optional template for register sets. The field holds a
// pointer into the Record itself, so the Record must stay in place until the value is written.
FieldValue ValueOf(const std::optional<NamedRegisters>& value) {
    return value ? FieldValue(&*value) : FieldValue();
}

// The reader of a row: the value of its member of Record.
template <auto Member> FieldValue Read(const Record& record) {
    // The member pointer is a template argument, so each field gets a plain function of its own
    // whose address can stand in the constant table. The member's type picks the ValueOf overload
    // at compile time.
    return ValueOf(record.*Member);
}

// A meaning made at compile time of texts and whole numbers, for those that quote a limit kept
// elsewhere: the table stays a constant.
struct MeaningText {
    // The room for a whole meaning, pieces and numbers together. A longer one fails to compile,
    // because at() would throw during constant evaluation.
    std::array<char, 96> chars{};
    std::size_t size = 0;

    constexpr MeaningText& operator<<(std::string_view piece) {
        for (const char c : piece) {
            chars.at(size++) = c;
        }
        return *this;
    }
    // Appends a number in decimal. It must not be negative: no sign is written and the loop stops
    // once the number is no longer above 0.
    constexpr MeaningText& operator<<(int number) {
        std::array<char, 12> digits{};
        std::size_t count = 0;
        // The body runs before the test, so that 0 still gives the digit "0".
        do {
            digits.at(count++) = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number > 0);
        // The digits were taken from the right, 405 as 5, 0, 4, and are written from the last one
        // back.
        while (count > 0) {
            chars.at(size++) = digits.at(--count);
        }
        return *this;
    }
    // The view points into this object, so whatever keeps the view needs a MeaningText that lives
    // as long; the constants below last for the whole program.
    constexpr std::string_view view() const { return {chars.data(), size}; }
};

// Built from the engine's limit, so the help follows when that limit changes. SjwMaxFormula hands
// the same text to other code.
constexpr MeaningText kSjwMaxFormula = [] {
    MeaningText text;
    text << "min(" << engine::kVq824tLimits.sjw_max_tq << ", ps1, ps2)";
    return text;
}();
// The upper end quoted is one below what BtrFieldLargest gives for the prescaler's mask.
constexpr MeaningText kBrpMeaning = [] {
    MeaningText text;
    text << "baud rate prescaler field, 0.." << engine::BtrFieldLargest(engine::kBtrBrpMask) - 1;
    return text;
}();
// Quotes kSjwMaxFormula instead of repeating it, so it must be defined after that constant.
constexpr MeaningText kSjwMaxMeaning = [] {
    MeaningText text;
    text << "largest SJW, " << kSjwMaxFormula.view() << "; empty: ps1 below 1";
    return text;
}();
constexpr MeaningText kIpLinkMeaning = [] {
    MeaningText text;
    text << "the command that sets can0; empty: none within "
         << engine::kHostRateDifferenceMaxPercent << " %";
    return text;
}();

// Each row reads its member of Record.
constexpr FieldRow kRows[] = {
    {Field::cpu_mhz, "cpu_mhz", "MHz", "CPU frequency (--clocks: the clock)",
     Read<&Record::cpu_mhz>},
    {Field::baud_bd, "baud_bd", "Bd", "wanted baud rate; empty: none (--decode without --baud)",
     Read<&Record::baud_bd>},
    {Field::tosc_ns, "tosc_ns", "ns", "oscillator period", Read<&Record::tosc_ns>},
    {Field::tbit_us, "tbit_us", "\xC2\xB5s", "wanted bit time", Read<&Record::tbit_us>},
    {Field::brp, "brp", "", kBrpMeaning.view(), Read<&Record::brp>},
    {Field::ntseg1, "ntseg1", "tq", "time segment 1 (propagation + phase 1)",
     Read<&Record::ntseg1>},
    {Field::ntseg2, "ntseg2", "tq", "time segment 2 (phase 2)", Read<&Record::ntseg2>},
    {Field::btr, "btr", "",
     "register value, SJW bits 0 (--decode: as given); empty: no usable setting",
     Read<&Record::btr>},
    {Field::baudrate_real, "baudrate_real", "Bd", "real baud rate of the register value",
     Read<&Record::baudrate_real>},
    {Field::baudrate_error_percent, "baudrate_error_percent", "%",
     "(real - wanted) / wanted * 100; empty: no wanted rate or setting",
     Read<&Record::baudrate_error_percent>},
    {Field::sp, "sp", "%", "sample point as the list shows it (unrounded bit)", Read<&Record::sp>},
    {Field::nb, "nb", "tq", "quanta per bit, 1 + time segment 1 + time segment 2",
     Read<&Record::nb>},
    {Field::tq_ns, "tq_ns", "ns", "time quantum", Read<&Record::tq_ns>},
    {Field::sp_real_percent, "sp_real_percent", "%", "real sample point, 100 * (1 + ntseg1) / nb",
     Read<&Record::sp_real_percent>},
    {Field::prop_seg_tq, "prop_seg_tq", "tq",
     "propagation segment for --prop-delay (--bus: the longest round trip), at most nb",
     Read<&Record::prop_seg_tq>},
    {Field::ps1_tq, "ps1_tq", "tq", "phase segment 1, time segment 1 - prop_seg_tq",
     Read<&Record::ps1_tq>},
    {Field::ps2_tq, "ps2_tq", "tq", "phase segment 2, time segment 2", Read<&Record::ps2_tq>},
    {Field::sjw_max_tq, "sjw_max_tq", "tq", kSjwMaxMeaning.view(), Read<&Record::sjw_max_tq>},
    {Field::btr_sjw_max, "btr_sjw_max", "", "register value with SJW = sjw_max_tq; empty: none",
     Read<&Record::btr_sjw_max>},
    {Field::tolerance_percent, "tolerance_percent", "%",
     "oscillator tolerance at the record's SJW (sjw_max_tq, sjw_tq or sjw); empty: ps1 below 1",
     Read<&Record::tolerance_percent>},
    {Field::margin_percent, "margin_percent", "%",
     "tolerance_percent - |error|; empty: no tolerance or no wanted rate",
     Read<&Record::margin_percent>},
    {Field::recommended, "recommended", "",
     "true on the one setting to take (of those shown, when any is usable)",
     Read<&Record::recommended>},
    {Field::below_min_margin, "below_min_margin", "",
     "true on a recommended setting whose margin is above 0 but below --min-margin (no setting "
     "had it)",
     Read<&Record::below_min_margin>},
    {Field::serves_every_rate, "serves_every_rate", "",
     "true: every rate has a setting with the minimum margin", Read<&Record::serves_every_rate>},
    {Field::largest_error_percent, "largest_error_percent", "%",
     "largest |error| of the clock's rates; empty: a rate has no usable setting",
     Read<&Record::largest_error_percent>},
    {Field::sjw_tq, "sjw_tq", "tq", "the register's SJW, its field plus 1", Read<&Record::sjw_tq>},
    {Field::host, "host", "", "the host's controller", Read<&Record::host>},
    {Field::host_clock_mhz, "host_clock_mhz", "MHz", "its CAN clock as Linux reports it",
     Read<&Record::host_clock_mhz>},
    {Field::host_brp, "host_brp", "", "its prescaler", Read<&Record::host_brp>},
    {Field::host_tq_ns, "host_tq_ns", "ns", "its time quantum in whole ns, as ip link takes it",
     Read<&Record::host_tq_ns>},
    {Field::host_prop_seg_tq, "host_prop_seg_tq", "tq", "propagation segment (the kernel's split)",
     Read<&Record::host_prop_seg_tq>},
    {Field::host_phase_seg1_tq, "host_phase_seg1_tq", "tq", "phase segment 1",
     Read<&Record::host_phase_seg1_tq>},
    {Field::host_phase_seg2_tq, "host_phase_seg2_tq", "tq", "phase segment 2",
     Read<&Record::host_phase_seg2_tq>},
    {Field::host_sjw_tq, "host_sjw_tq", "tq", "its SJW", Read<&Record::host_sjw_tq>},
    {Field::host_rate_bd, "host_rate_bd", "Bd", "its real rate", Read<&Record::host_rate_bd>},
    {Field::host_rate_difference_ppm, "rate_difference_ppm", "ppm",
     "(host - VQ824T) / VQ824T real rate, signed", Read<&Record::rate_difference_ppm>},
    {Field::host_sample_point_percent, "host_sample_point_percent", "%", "its real sample point",
     Read<&Record::host_sample_point_percent>},
    {Field::sample_point_difference_points, "sample_point_difference_points", "",
     "host - VQ824T, percentage points", Read<&Record::sample_point_difference_points>},
    {Field::oscillator_budget_ppm, "oscillator_budget_ppm", "ppm",
     "2 * the smaller tolerance - rate difference: room left for both oscillators; empty: a "
     "phase segment 1 below 1",
     Read<&Record::oscillator_budget_ppm>},
    {Field::ip_link, "ip_link", "", kIpLinkMeaning.view(), Read<&Record::ip_link>},
    {Field::registers, "registers", "", "BTR0/BTR1 or CNF1-CNF3; empty: no codec",
     Read<&Record::registers>},
    {Field::node_name, "name", "", "the node's name", Read<&Record::name>},
    {Field::node_controller, "controller", "", "its controller, as --controllers names it",
     Read<&Record::controller>},
    {Field::clock_mhz, "clock_mhz", "MHz",
     "the clock it is given (the VQ824T: its CPU clock; others: the CAN clock)",
     Read<&Record::clock_mhz>},
    {Field::prescaler, "brp", "", "its prescaler, clock periods per quantum",
     Read<&Record::prescaler>},
    {Field::tseg1, "tseg1", "tq", "time segment 1 (propagation + phase 1)",
     Read<&Record::tseg1_tq>},
    {Field::tseg2, "tseg2", "tq", "time segment 2 (phase 2)", Read<&Record::tseg2_tq>},
    {Field::sjw, "sjw", "tq", "its SJW", Read<&Record::sjw_tq>},
    {Field::rate_bd, "rate_bd", "Bd", "its real rate", Read<&Record::rate_bd>},
    {Field::error_ppm, "error_ppm", "ppm", "(rate - nominal) / nominal, signed",
     Read<&Record::error_ppm>},
    {Field::sample_point_percent, "sample_point_percent", "%",
     "real sample point, 100 * (1 + tseg1) / nb", Read<&Record::sample_point_percent>},
    {Field::round_trip_ns, "round_trip_ns", "ns", "the longest round trip to another node",
     Read<&Record::round_trip_ns>},
    {Field::node_ok, "ok", "", "true: time segment 1 holds the round trip", Read<&Record::ok>},
    {Field::best_btr, "best_btr", "",
     "the list's setting (SJW bits included) that leaves the most slack; empty: none",
     Read<&Record::best_btr>},
    {Field::best_smallest_slack_ppm, "best_smallest_slack_ppm", "ppm",
     "the smallest slack of its pairs with best_btr", Read<&Record::best_smallest_slack_ppm>},
    {Field::gain_ppm, "gain_ppm", "ppm", "best_smallest_slack_ppm against the current setting's",
     Read<&Record::gain_ppm>},
    {Field::pair_a, "a", "", "the earlier node of the pair in the file", Read<&Record::a>},
    {Field::pair_b, "b", "", "the later node", Read<&Record::b>},
    {Field::pair_rate_difference_ppm, "rate_difference_ppm", "ppm", "|rate_a - rate_b| / nominal",
     Read<&Record::rate_difference_ppm>},
    {Field::slack_ppm, "slack_ppm", "ppm",
     "oscillator_budget_ppm - (ppm_a + ppm_b); empty: no budget", Read<&Record::slack_ppm>},
    {Field::pair_ok, "ok", "", "true: the pair works", Read<&Record::ok>},
    {Field::controller_name, "name", "", "the controller's name for --host and --bus",
     Read<&Record::name>},
    {Field::kernel_name, "kernel_name", "", "its Linux driver's name", Read<&Record::kernel_name>},
    {Field::tseg1_min_tq, "tseg1_min_tq", "tq", "shortest time segment 1",
     Read<&Record::tseg1_min_tq>},
    {Field::tseg1_max_tq, "tseg1_max_tq", "tq", "longest time segment 1",
     Read<&Record::tseg1_max_tq>},
    {Field::tseg2_min_tq, "tseg2_min_tq", "tq", "shortest time segment 2",
     Read<&Record::tseg2_min_tq>},
    {Field::tseg2_max_tq, "tseg2_max_tq", "tq", "longest time segment 2",
     Read<&Record::tseg2_max_tq>},
    {Field::controller_sjw_max_tq, "sjw_max_tq", "tq", "largest SJW the controller takes",
     Read<&Record::controller_sjw_max_tq>},
    {Field::brp_min, "brp_min", "", "smallest prescaler", Read<&Record::brp_min>},
    {Field::brp_max, "brp_max", "", "largest prescaler", Read<&Record::brp_max>},
    {Field::brp_inc, "brp_inc", "", "prescaler step", Read<&Record::brp_inc>},
    {Field::clock_divider, "clock_divider", "",
     "the CAN clock is the clock given / this (the VQ824T: 2)", Read<&Record::clock_divider>},
};

// Compares each row's Field value with its position. This is what allows a row to be found by
// using the Field as an index, without a search.
constexpr bool RowsInFieldOrder() {
    for (std::size_t index = 0; index < std::size(kRows); ++index) {
        if (static_cast<std::size_t>(kRows[index].field) != index) {
            return false;
        }
    }
    return true;
}
// AppendRecordFieldsHelp and FieldTableMarkdown index kFields by the Field's value; a row out of
// place would give a field another one's name and meaning.
static_assert(RowsInFieldOrder(), "kRows must hold one row per Field, in its order");
// Catches rows missing at the end, which the check above cannot see because it visits only the
// rows that exist. It takes clock_divider as the last Field, so a Field added behind it must take
// its place here.
static_assert(std::size(kRows) == static_cast<std::size_t>(Field::clock_divider) + 1);

// The order here is the order of the CSV columns and JSON keys, so moving an entry changes the
// output that readers of these formats receive.
constexpr Field kProposalFields[] = {
    Field::cpu_mhz,
    Field::baud_bd,
    Field::tosc_ns,
    Field::tbit_us,
    Field::brp,
    Field::ntseg1,
    Field::ntseg2,
    Field::btr,
    Field::baudrate_real,
    Field::baudrate_error_percent,
    Field::sp,
    Field::nb,
    Field::tq_ns,
    Field::sp_real_percent,
    Field::prop_seg_tq,
    Field::ps1_tq,
    Field::ps2_tq,
    Field::sjw_max_tq,
    Field::btr_sjw_max,
    Field::tolerance_percent,
    Field::margin_percent,
    Field::recommended,
    Field::below_min_margin,
};

// The first three fields tell about the clock and are the same in each record of that clock; from
// baud_bd on they belong to the one rate.
constexpr Field kClockFields[] = {
    Field::cpu_mhz,
    Field::serves_every_rate,
    Field::largest_error_percent,
    Field::baud_bd,
    Field::btr,
    Field::baudrate_error_percent,
    Field::sp_real_percent,
    Field::margin_percent,
    Field::btr_sjw_max,
    Field::below_min_margin,
};

// Carries sjw_tq, the SJW the register itself holds, where a proposal has sjw_max_tq and
// btr_sjw_max. The fields that mark a recommendation have no place with a single given register.
constexpr Field kDecodeFields[] = {
    Field::cpu_mhz,
    Field::baud_bd,
    Field::brp,
    Field::ntseg1,
    Field::ntseg2,
    Field::btr,
    Field::baudrate_real,
    Field::baudrate_error_percent,
    Field::nb,
    Field::tq_ns,
    Field::sp_real_percent,
    Field::prop_seg_tq,
    Field::ps1_tq,
    Field::ps2_tq,
    Field::sjw_tq,
    Field::tolerance_percent,
    Field::margin_percent,
};

// These keys land in the same JSON object as those of the record they follow, so their names must
// differ from all of that record's names.
constexpr Field kHostFields[] = {
    Field::host,
    Field::host_clock_mhz,
    Field::host_brp,
    Field::host_tq_ns,
    Field::host_prop_seg_tq,
    Field::host_phase_seg1_tq,
    Field::host_phase_seg2_tq,
    Field::host_sjw_tq,
    Field::host_rate_bd,
    Field::host_rate_difference_ppm,
    Field::host_sample_point_percent,
    Field::sample_point_difference_points,
    Field::oscillator_budget_ppm,
    Field::ip_link,
    Field::registers,
};

// Some rows are shared with other kinds, such as tq_ns and nb. Others are separate rows that read
// another member under a known name: prescaler is written as "brp" like Field::brp. Field::sjw
// reads the same member as Field::sjw_tq but is written as "sjw".
constexpr Field kBusNodeFields[] = {
    Field::node_name,
    Field::node_controller,
    Field::clock_mhz,
    Field::prescaler,
    Field::tseg1,
    Field::tseg2,
    Field::sjw,
    Field::tq_ns,
    Field::nb,
    Field::rate_bd,
    Field::error_ppm,
    Field::sample_point_percent,
    Field::round_trip_ns,
    Field::prop_seg_tq,
    Field::ps1_tq,
    Field::ps2_tq,
    Field::tolerance_percent,
    Field::node_ok,
};

constexpr Field kBusVq824tFields[] = {Field::best_btr, Field::best_smallest_slack_ppm,
                                      Field::gain_ppm};

// pair_rate_difference_ppm reads the same member as host_rate_difference_ppm and has the same name
// in the output. It has a row of its own because its meaning differs: a size without a sign,
// relative to the nominal rate.
constexpr Field kBusPairFields[] = {
    Field::pair_a,    Field::pair_b,  Field::pair_rate_difference_ppm, Field::oscillator_budget_ppm,
    Field::slack_ppm, Field::pair_ok,
};

// controller_sjw_max_tq is written as "sjw_max_tq", the name a proposal uses for the largest SJW
// of one setting; here it is the controller's own limit.
constexpr Field kControllerFields[] = {
    Field::controller_name, Field::kernel_name,  Field::tseg1_min_tq,          Field::tseg1_max_tq,
    Field::tseg2_min_tq,    Field::tseg2_max_tq, Field::controller_sjw_max_tq, Field::brp_min,
    Field::brp_max,         Field::brp_inc,      Field::clock_divider,
};

// The text of a value in CSV or JSON that is not a double.
struct Piece {
    // Also the store of a remembered double and of a field's lead. It must hold at least
    // kLongestDouble + 2 characters, because WriteJsonNumber writes straight into it.
    std::array<char, 40> text{};
    std::size_t size = 0;
};

// "0x" and the register's hexadecimal digits.
char* WriteRegister(char* first, RegisterValue value) {
    *first++ = '0';
    *first++ = 'x';
    // The four-digit case goes directly into the buffer; the other lengths pass through a
    // std::string.
    if (value.digits == 4) {
        return engine::WriteHexFormat4(first, value.value);
    }
    const std::string digits = engine::HexFormat(value.value, value.digits);
    return std::copy(digits.begin(), digits.end(), first);
}

} // namespace

std::string_view SjwMaxFormula() {
    return kSjwMaxFormula.view();
}

const std::span<const FieldRow> kFields(kRows);

// The help prints this text as it stands, without wrapping, so its line breaks are set by hand.
const RecordKind kProposalRecord{
    "records",
    "CSV columns and JSON keys of --format csv|json, in order (empty in CSV, null in\n"
    "JSON where a record has none):",
    kProposalFields};
const RecordKind kClockRecord{
    "--clocks", "With --clocks, one record per clock and rate, clocks ranked:", kClockFields};
const RecordKind kDecodeRecord{"--decode", "With --decode, one record:", kDecodeFields};
// The last member, the kind that comes before this one, is read only for the Markdown list.
// RecordWriter does not look at it: a caller that wants the whole record passes both kinds, in
// order.
const RecordKind kHostRecord{"--host",
                             "With --host, the VQ824T's record (the recommended setting's as "
                             "--format json\nwrites it; with --decode, the register's as --decode "
                             "writes it) is followed by\nthe host's fields:",
                             kHostFields, &kProposalRecord};
const RecordKind kBusNodeRecord{
    "--bus nodes", "With --bus --format json, each object of its nodes array:", kBusNodeFields};
// Worded to go on from the bus nodes' paragraph, which the help continues without a blank line.
const RecordKind kBusVq824tRecord{"--bus VQ824T nodes", "and a VQ824T node also:", kBusVq824tFields,
                                  &kBusNodeRecord};
const RecordKind kBusPairRecord{"--bus pairs", "each object of its pairs array:", kBusPairFields};
const RecordKind kControllerRecord{"--controllers",
                                   "With --controllers --format csv|json, one record per "
                                   "controller:",
                                   kControllerFields};

namespace {
// The order matters to the help: the first kind lists its fields without an "in order" line, a
// shared field is described under the first kind that has it, and the bus kinds must stay together
// to read as one paragraph.
constexpr const RecordKind* kKindList[] = {&kProposalRecord, &kClockRecord,     &kDecodeRecord,
                                           &kHostRecord,     &kBusNodeRecord,   &kBusVq824tRecord,
                                           &kBusPairRecord,  &kControllerRecord};
} // namespace

const std::span<const RecordKind* const> kRecordKinds(kKindList);

// Writes the fewest digits that read back as the same double and returns the end; no terminating
// zero is added. The buffer needs kLongestDouble characters. An infinity or a NaN comes out as a
// word, which is why WriteJsonNumber tests for them first.
char* WriteShortestDouble(char* first, double value) {
    std::to_chars_result written =
        std::to_chars(first, first + kLongestDouble, value, std::chars_format::fixed);
    // Plain digits are preferred, but 1e300 would need 301 of them. When they do not fit, the text
    // is written anew from the start in the shorter notation, here "1e+300".
    if (written.ec != std::errc()) {
        written = std::to_chars(first, first + kLongestDouble, value);
    }
    return written.ptr;
}

void AppendShortestDouble(std::string& text, double value) {
    char digits[kLongestDouble];
    // The second argument is the end of the text, not its length, and is worked out before append
    // reads the buffer.
    text.append(digits, WriteShortestDouble(digits, value));
}

// Needs room for two characters more than WriteShortestDouble, for the ".0" it may add.
char* WriteJsonNumber(char* first, double value) {
    if (!std::isfinite(value)) {
        return std::copy_n("null", 4, first);
    }
    char* const end = WriteShortestDouble(first, value);
    constexpr std::string_view kFloatingPointMarks = ".e";
    // A point or an exponent already marks the text as floating point: "0.5" and "1e+300" stay as
    // they are, while "500000" becomes "500000.0".
    if (std::find_first_of(first, end, kFloatingPointMarks.begin(), kFloatingPointMarks.end()) !=
        end) {
        return end;
    }
    return std::copy_n(".0", 2, end);
}

void AppendJsonNumber(std::string& text, double value) {
    char digits[kLongestDouble + 2];
    text.append(digits, WriteJsonNumber(digits, value));
}

// Appends the value as a JSON string, quotes included. Bytes that need no escape, those of longer
// UTF-8 characters among them, pass unchanged. A byte grows to six at most, which RecordWriter::Of
// counts on when it makes room.
void AppendJsonString(std::string& text, std::string_view value) {
    text += '"';
    for (std::size_t at = 0; at < value.size(); ++at) {
        const char c = value[at];
        // char may be signed, and then a byte such as 0xC2 would be negative and fail the
        // comparisons below.
        const auto byte = static_cast<unsigned char>(c);
        // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F in UTF-8.
        const bool c1Control = byte == 0xC2 && at + 1 < value.size() &&
                               static_cast<unsigned char>(value[at + 1]) >= 0x80 &&
                               static_cast<unsigned char>(value[at + 1]) < 0xA0;
        if (c == '"' || c == '\\') {
            text.append(1, '\\') += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            text.append("\\u00").append(engine::HexFormat(byte, 2));
        } else if (c1Control) {
            text.append("\\u00").append(
                engine::HexFormat(static_cast<unsigned char>(value[++at]), 2));
        } else {
            text += c;
        }
    }
    text += '"';
}

// What a writer keeps between records. The syntax and the three lists are set by the constructor;
// the buffer, the scratch text and the remembered doubles are reused, to spare allocations and
// conversions.
struct RecordWriter::State {
    RecordSyntax syntax = RecordSyntax::Csv;
    std::vector<const FieldRow*> rows;
    std::vector<FieldValue (*)(const Record&)> readers; // of `rows`, in turn
    std::vector<Piece> leads;
    std::string bytes = std::string(4096, '\0');
    std::string scratch;

    // One slot of the table of doubles. The bits say which value the piece belongs to, since many
    // values share a slot.
    struct RememberedText {
        std::uint64_t bits = 0;
        Piece piece; // size 0 while nothing is remembered here
    };
    // 1024 slots hold every value that recurs over a batch with room to spare.
    static constexpr int kSlotShift = 64 - 10;
    // The shift is 54, so 1 << 10 gives 1024 slots, and a 64-bit number shifted right by 54 is at
    // most 1023: the index always fits.
    std::vector<RememberedText> remembered = std::vector<RememberedText>(1 << (64 - kSlotShift));

    static char* Put(char* first, const Piece& piece) {
        // A fixed-size copy is a few moves, where a copy of the text's own length is a call.
        std::memcpy(first, piece.text.data(), piece.text.size());
        // All 40 bytes are copied but the position moves only past the text, so the next write
        // covers the surplus. The buffer therefore needs 40 free bytes at the position even for a
        // text of two.
        return first + piece.size;
    }

    // A double's text, looked up among the remembered ones first. JSON marks a whole value as
    // floating point ("500000.0") and has no text for a value that is not finite: null.
    char* Write(char* first, double value) {
        // Comparing bits instead of values keeps 0.0 and -0.0 apart, whose texts differ, and lets
        // a NaN match itself.
        const auto bits = std::bit_cast<std::uint64_t>(value);
        // The multiplication spreads the low bits upwards, so the top ten bits kept as the index
        // depend on the whole value.
        RememberedText& slot = remembered[(bits * 0x9E3779B97F4A7C15ULL) >> kSlotShift];
        // The size has to be tested too: an unused slot has bits 0, the very bits of 0.0, and
        // would otherwise pass for its text. When two values meet in one slot, the later one
        // replaces the earlier.
        if (slot.piece.size == 0 || slot.bits != bits) {
            slot.bits = bits;
            char* const start = slot.piece.text.data();
            char* const end = syntax == RecordSyntax::Json ? WriteJsonNumber(start, value)
                                                           : WriteShortestDouble(start, value);
            slot.piece.size = static_cast<std::size_t>(end - start);
        }
        return Put(first, slot.piece);
    }

    // In CSV an absent value writes nothing, so its column stays empty between two commas.
    char* Write(char* first, std::monostate) const {
        return syntax == RecordSyntax::Json ? std::copy_n("null", 4, first) : first;
    }

    static char* Write(char* first, std::int64_t value) {
        // The longest value, the smallest std::int64_t, takes 20 characters, so 24 cannot run out.
        return std::to_chars(first, first + 24, value).ptr;
    }

    // A pointer converts to bool without a word, so if the overload for register sets were
    // removed, such a field would compile and print "true".
    static char* Write(char* first, bool value) {
        const std::string_view text = value ? "true" : "false";
        return std::copy(text.begin(), text.end(), first);
    }

    char* Write(char* first, RegisterValue value) const {
        const bool json = syntax == RecordSyntax::Json;
        // The comma expression stores the quote and yields 1, so the position moves on by one.
        // JSON has no hexadecimal numbers, so a register is written there as a string.
        first = json ? first + (*first = '"', 1) : first;
        first = WriteRegister(first, value);
        return json ? first + (*first = '"', 1) : first;
    }

    // A text in JSON quotes; in CSV as it is, or quoted when it holds a separator or a quote.
    char* Write(char* first, std::string_view value) {
        scratch.clear();
        if (syntax == RecordSyntax::Json) {
            AppendJsonString(scratch, value);
        } else if (value.find_first_of(",\"\r\n") != std::string_view::npos) {
            scratch += '"';
            for (const char c : value) {
                // A quote inside a quoted CSV field is doubled: a"b becomes "a""b".
                scratch.append(c == '"' ? 2 : 1, c);
            }
            scratch += '"';
        } else {
            scratch = value;
        }
        // Copies without a check of its own; RecordWriter::Of has made room for the longest form
        // of the text beforehand.
        return std::copy(scratch.begin(), scratch.end(), first);
    }

    // "BTR0=0x40 BTR1=0x1C", or {"BTR0":"0x40","BTR1":"0x1C"}.
    char* Write(char* first, const NamedRegisters* named) const {
        const NamedRegisters& registers = *named;
        const bool json = syntax == RecordSyntax::Json;
        first = json ? first + (*first = '{', 1) : first;
        // In CSV the registers are parted by blanks, not commas, so the whole set stays one column
        // without quotes.
        for (std::size_t index = 0; index < registers.count; ++index) {
            if (index != 0) {
                *first++ = json ? ',' : ' ';
            }
            const std::string_view name = registers.names[index];
            first = json ? first + (*first = '"', 1) : first;
            first = std::copy(name.begin(), name.end(), first);
            first = json ? std::copy_n("\":", 2, first) : first + (*first = '=', 1);
            // The overload for a single register adds the "0x" and, in JSON, the quotes around the
            // value.
            first = Write(first, RegisterValue{registers.values[index], registers.digits});
        }
        return json ? first + (*first = '}', 1) : first;
    }

    // The most bytes that a field's lead and a value other than a text take: the lead's piece,
    // and a value's piece or a register set.
    static constexpr std::size_t kMostPerField = 3 * sizeof(Piece::text);
};

RecordWriter::RecordWriter(RecordSyntax syntax, std::initializer_list<const RecordKind*> kinds)
    : state_(std::make_unique<State>()) {
    state_->syntax = syntax;
    for (const RecordKind* kind : kinds) {
        for (const Field field : kind->fields) {
            const FieldRow& row = RowOf(field);
            // Counted over all the kinds, not within one, so a second kind goes on in the same
            // object: its first lead begins with a comma, not with a brace.
            const std::size_t position = state_->rows.size();
            // Gives {"cpu_mhz": and then ,"baud_bd": in JSON, and nothing and then a comma in CSV.
            // The name is not escaped here, so a row's name must need no escape.
            const std::string lead =
                syntax == RecordSyntax::Json
                    ? std::string(position == 0 ? "{\"" : ",\"").append(row.name) + "\":"
                    : std::string(position == 0 ? "" : ",");
            Piece piece;
            // A JSON lead adds four characters to the name, so a name may have up to 36. The check
            // has to come before the copy into the fixed array.
            if (lead.size() > piece.text.size()) {
                throw std::length_error("the lead of the record field " + std::string(row.name) +
                                        " is too long");
            }
            piece.size = lead.size();
            std::copy(lead.begin(), lead.end(), piece.text.begin());
            // The three lists grow together; Of and CsvHeader rely on one index meaning the same
            // field in each.
            state_->rows.push_back(&row);
            state_->readers.push_back(row.read);
            state_->leads.push_back(piece);
        }
    }
}

// Defined here because destroying the std::unique_ptr needs the complete State, which only this
// source file has.
RecordWriter::~RecordWriter() = default;

// Gives the names without a line end, in the order in which Of writes the values, whatever the
// writer's syntax.
std::string RecordWriter::CsvHeader() const {
    std::string text;
    for (const FieldRow* row : state_->rows) {
        text.append(text.empty() ? "" : ",").append(row->name);
    }
    return text;
}

std::string_view RecordWriter::Of(const Record& record) {
    State& state = *state_;
    // Each lead and value is written whole (pieces are copied at their full size): the buffer
    // holds the most that every field but a text takes, and grows before a text could pass its
    // end.
    const std::size_t fields = state.rows.size();
    // A proposal's 23 fields need 23 * 120 + 1 = 2761 bytes, within the 4096 at the start; with
    // the 15 host fields it is 38 * 120 + 1 = 4561, and the buffer grows once. The 1 is for the
    // closing brace.
    if (state.bytes.size() < fields * State::kMostPerField + 1) {
        state.bytes.resize(fields * State::kMostPerField + 1);
    }
    std::size_t size = 0;
    for (std::size_t index = 0; index < fields; ++index) {
        const FieldValue value = state.readers[index](record);
        if (const auto* text = std::get_if<std::string_view>(&value)) {
            const std::size_t needed =
                size + (fields - index) * State::kMostPerField + 6 * text->size() + 3;
            if (needed > state.bytes.size()) {
                // At least doubling keeps growth rare when texts get longer from record to record.
                state.bytes.resize(std::max(needed, 2 * state.bytes.size()));
            }
        }
        // The pointer is taken only now because a resize may move the buffer. For the same reason
        // an offset, not a pointer, is carried to the next field.
        char* position = State::Put(state.bytes.data() + size, state.leads[index]);
        position = std::visit([&](const auto& held) { return state.Write(position, held); }, value);
        size = static_cast<std::size_t>(position - state.bytes.data());
    }
    if (state.syntax == RecordSyntax::Json) {
        // The opening brace came with the first lead. No line end is added in either syntax; that
        // is left to the caller.
        state.bytes[size++] = '}';
    }
    return {state.bytes.data(), size};
}

namespace {

// The columns of a text in characters, not bytes: "µs" is 2.
std::size_t Columns(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        // A UTF-8 continuation byte has 10 as its top bits and is not counted, so only the first
        // byte of each character is.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

constexpr std::size_t kHelpWidth = 79;

// `words` after `line`, broken at spaces into lines of at most kHelpWidth columns, each next
// line starting with `indent` blanks.
void AppendWrapped(std::string& text, std::string line, std::string_view words,
                   std::size_t indent) {
    // The words are measured in bytes, which equals columns for the names and meanings of kRows;
    // only a unit there goes beyond ASCII. The line itself must be shorter than kHelpWidth, or the
    // unsigned room below would wrap round.
    while (Columns(line) + words.size() > kHelpWidth) {
        const std::size_t room = kHelpWidth - Columns(line);
        // One character more than the room is searched, so that a word ending exactly at the last
        // column still fits: with room 5, "abcde fgh" is cut at 5.
        const std::size_t cut = words.substr(0, room + 1).rfind(' ');
        // Without a space to break at, or with one only at the very front, the rest goes out on
        // one line, even if that is too wide.
        if (cut == std::string_view::npos || cut == 0) {
            break;
        }
        text.append(line).append(words.substr(0, cut)) += '\n';
        // Drops the space at the cut as well, so the next line starts with a word.
        words.remove_prefix(cut + 1);
        line.assign(indent, ' ');
    }
    text.append(line).append(words) += '\n';
}

// A line per field: name, unit and meaning in columns, the name at least two blanks before the
// rest (help2man's mark of a tag); a name too long for its column stands on a line of its own.
// A long meaning goes on under the first column after the name (the unit's, or the meaning's
// when there is no unit), which help2man takes as the same paragraph.
void AppendFieldLine(std::string& text, const FieldRow& row) {
    constexpr std::size_t kNameWidth = 24;
    constexpr std::size_t kUnitWidth = 4;
    constexpr std::size_t kMeaningColumn = 2 + kNameWidth + kUnitWidth;
    std::string line = "  " + std::string(row.name);
    // Names of up to 22 characters share the line: baudrate_error_percent, with exactly 22, is
    // followed by two blanks, while host_sample_point_percent, with 25, gets its own line.
    if (row.name.size() + 2 <= kNameWidth) {
        line.append(kNameWidth - row.name.size(), ' ');
    } else {
        text.append(line) += '\n';
        line.assign(2 + kNameWidth, ' ');
    }
    // Padded by columns, so "µs" gets two blanks although it is three bytes long. The minimum
    // keeps the unsigned difference from wrapping for a unit wider than its column.
    line.append(row.unit).append(kUnitWidth - std::min(kUnitWidth, Columns(row.unit)), ' ');
    AppendWrapped(text, line, row.meaning, row.unit.empty() ? kMeaningColumn : 2 + kNameWidth);
}

} // namespace

// The first kind lists its fields in full; each later one its order, then in full only the
// fields that no kind before it described.
void AppendRecordFieldsHelp(std::string& text) {
    // Indexed by the Field's value, not by name: the "brp" of a bus node is a Field of its own and
    // gets its own line although a proposal's "brp" was described before.
    std::vector<bool> described(kFields.size(), false);
    for (const RecordKind* kind : kRecordKinds) {
        // The bus's kinds are parts of one document: one paragraph.
        const bool continues = kind == &kBusVq824tRecord || kind == &kBusPairRecord;
        text.append(continues ? "" : "\n").append(kind->about) += '\n';
        if (kind != kRecordKinds.front()) {
            std::string order;
            for (const Field field : kind->fields) {
                order.append(order.empty() ? "" : ", ").append(RowOf(field).name);
            }
            // A tag and its text to help2man, the text's lines in one column.
            AppendWrapped(text, "  in order:  ", order, 13);
        }
        for (const Field field : kind->fields) {
            const auto index = static_cast<std::size_t>(field);
            if (!described[index]) {
                described[index] = true;
                AppendFieldLine(text, kFields[index]);
            }
        }
    }
    text += '\n';
}

// Builds one table row per field, with the kinds that write it in the last column, and then a list
// of each kind's fields in output order.
std::string FieldTableMarkdown() {
    const std::span<const RecordKind* const> kinds = kRecordKinds;
    std::string text = "| Field | Unit | Meaning | In |\n|---|---|---|---|\n";
    // Every field once, in the order of the kinds that write it first.
    std::vector<bool> written(kFields.size(), false);
    for (const RecordKind* kind : kinds) {
        for (const Field field : kind->fields) {
            const auto index = static_cast<std::size_t>(field);
            if (written[index]) {
                continue;
            }
            written[index] = true;
            const FieldRow& row = kFields[index];
            text.append("| `").append(row.name).append("` | ").append(row.unit).append(" | ");
            // A bar in a cell would end it.
            for (const char c : row.meaning) {
                // The meaning "tolerance_percent - |error|" thus reads \|error\| in the source of
                // the table. The view of the single character is used up at once, before the loop
                // moves on.
                text.append(c == '|' ? "\\|" : std::string_view(&c, 1));
            }
            text.append(" |");
            const char* separator = " ";
            // Looks through every kind, not just the current one, because later kinds skip this
            // field: btr gets "records, --clocks, --decode" from its one visit.
            for (const RecordKind* other : kinds) {
                if (std::find(other->fields.begin(), other->fields.end(), field) !=
                    other->fields.end()) {
                    text.append(separator).append(other->label);
                    separator = ", ";
                }
            }
            text += " |\n";
        }
    }
    text += "\nIn order:\n\n";
    for (const RecordKind* kind : kinds) {
        text.append("- ").append(kind->label).append(":");
        // A kind that continues another names it instead of repeating its fields, so the --host
        // line begins with the fields of "records".
        if (kind->follows != nullptr) {
            text.append(" the fields of ").append(kind->follows->label).append(", then");
        }
        const char* separator = " ";
        for (const Field field : kind->fields) {
            text.append(separator).append("`").append(RowOf(field).name).append("`");
            separator = ", ";
        }
        text += '\n';
    }
    return text;
}

} // namespace vq::cli
