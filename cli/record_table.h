// The one table of the command line's record fields: each field once, with its name, unit,
// meaning and how its value is read from a record. The CSV header and rows, the JSON objects,
// the field lists of --help (and so of the manual page) and the README's field table are all made
// from it; each kind of record (a proposal, a clock's choice, a decoded register, a host match,
// a bus node or pair, a controller) is a list of its fields in their order.
//
// A record is one Record value: the writer of a kind fills the members its fields read, and the
// table's readers turn them into field values. One function writes every double of the command
// line's records: the shortest text that reads back as it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace vq::cli {

// A register value, written as "0x" and `digits` hexadecimal digits ("0x1C40", "0x40") in CSV
// and JSON alike: a spreadsheet reads "1E00" as the number 1 and "0E10" as 0, never "0x1E00".
struct RegisterValue {
    std::uint16_t value = 0;
    int digits = 4;
};

// A controller's named registers of `digits` hexadecimal digits each: "BTR0=0x40 BTR1=0x1C" in
// CSV, {"BTR0":"0x40",...} in JSON.
struct NamedRegisters {
    std::array<std::string_view, 3> names{};
    std::array<std::uint16_t, 3> values{};
    std::size_t count = 0;
    int digits = 2;
};

// What a field holds in one record; monostate where the record has no such value (empty in CSV,
// null in JSON).
// (The registers by pointer into the record: the value stays small for the fields that recur.)
using FieldValue = std::variant<std::monostate, double, std::int64_t, bool, RegisterValue,
                                std::string_view, const NamedRegisters*>;

// Every value a record may carry; each kind of record fills those of its fields.
struct Record {
    // The inputs and the search's own steps.
    double cpu_mhz = 0;
    std::optional<double> baud_bd;
    double tosc_ns = 0;
    double tbit_us = 0;
    // A VQ824T setting.
    int brp = 0;
    int ntseg1 = 0;
    int ntseg2 = 0;
    std::optional<RegisterValue> btr;
    std::optional<double> baudrate_real;
    std::optional<double> baudrate_error_percent;
    double sp = 0;
    int nb = 0;
    double tq_ns = 0;
    std::optional<double> sp_real_percent;
    int prop_seg_tq = 0;
    int ps1_tq = 0;
    int ps2_tq = 0;
    std::optional<int> sjw_max_tq;
    std::optional<RegisterValue> btr_sjw_max;
    int sjw_tq = 0;
    std::optional<double> tolerance_percent;
    std::optional<double> margin_percent;
    bool recommended = false;
    bool below_min_margin = false;
    // A clock of --clocks.
    bool serves_every_rate = false;
    std::optional<double> largest_error_percent;
    // A host adapter of --host.
    std::string_view host;
    double host_clock_mhz = 0;
    int host_brp = 0;
    std::int64_t host_tq_ns = 0;
    int host_prop_seg_tq = 0;
    int host_phase_seg1_tq = 0;
    int host_phase_seg2_tq = 0;
    int host_sjw_tq = 0;
    double host_rate_bd = 0;
    double rate_difference_ppm = 0;
    double host_sample_point_percent = 0;
    double sample_point_difference_points = 0;
    std::optional<double> oscillator_budget_ppm;
    std::optional<std::string_view> ip_link;
    std::optional<NamedRegisters> registers;
    // A node and a pair of --bus.
    std::string_view name;
    std::string_view controller;
    double clock_mhz = 0;
    int prescaler = 0;
    int tseg1_tq = 0;
    int tseg2_tq = 0;
    double rate_bd = 0;
    double error_ppm = 0;
    double sample_point_percent = 0;
    double round_trip_ns = 0;
    bool ok = false;
    std::optional<RegisterValue> best_btr;
    std::optional<double> best_smallest_slack_ppm;
    std::optional<double> gain_ppm;
    std::string_view a;
    std::string_view b;
    std::optional<double> slack_ppm;
    // A controller of --controllers.
    std::string_view kernel_name;
    int tseg1_min_tq = 0;
    int tseg1_max_tq = 0;
    int tseg2_min_tq = 0;
    int tseg2_max_tq = 0;
    int controller_sjw_max_tq = 0;
    int brp_min = 0;
    int brp_max = 0;
    int brp_inc = 0;
    int clock_divider = 0;
};

// The fields, one enumerator each, in the order of kFields.
enum class Field : std::uint8_t {
    cpu_mhz,
    baud_bd,
    tosc_ns,
    tbit_us,
    brp,
    ntseg1,
    ntseg2,
    btr,
    baudrate_real,
    baudrate_error_percent,
    sp,
    nb,
    tq_ns,
    sp_real_percent,
    prop_seg_tq,
    ps1_tq,
    ps2_tq,
    sjw_max_tq,
    btr_sjw_max,
    tolerance_percent,
    margin_percent,
    recommended,
    below_min_margin,
    serves_every_rate,
    largest_error_percent,
    sjw_tq,
    host,
    host_clock_mhz,
    host_brp,
    host_tq_ns,
    host_prop_seg_tq,
    host_phase_seg1_tq,
    host_phase_seg2_tq,
    host_sjw_tq,
    host_rate_bd,
    host_rate_difference_ppm,
    host_sample_point_percent,
    sample_point_difference_points,
    oscillator_budget_ppm,
    ip_link,
    registers,
    node_name,
    node_controller,
    clock_mhz,
    prescaler,
    tseg1,
    tseg2,
    sjw,
    rate_bd,
    error_ppm,
    sample_point_percent,
    round_trip_ns,
    node_ok,
    best_btr,
    best_smallest_slack_ppm,
    gain_ppm,
    pair_a,
    pair_b,
    pair_rate_difference_ppm,
    slack_ppm,
    pair_ok,
    controller_name,
    kernel_name,
    tseg1_min_tq,
    tseg1_max_tq,
    tseg2_min_tq,
    tseg2_max_tq,
    controller_sjw_max_tq,
    brp_min,
    brp_max,
    brp_inc,
    clock_divider,
};

struct FieldRow {
    Field field;
    std::string_view name; // the CSV column and JSON key
    std::string_view unit; // "" for a count, a flag, a register or a text
    std::string_view meaning;
    FieldValue (*read)(const Record&);
};

// Every field's row, in the order of Field.
extern const std::span<const FieldRow> kFields;

// The largest SJW of a VQ824T setting as the field table and the help write it:
// "min(4, ps1, ps2)".
std::string_view SjwMaxFormula();

inline const FieldRow& RowOf(Field field) {
    return kFields[static_cast<std::size_t>(field)];
}

// The kinds of record and their fields in order (CSV columns, JSON keys).
struct RecordKind {
    std::string_view label; // the records' name in the README's table: "records", "--clocks"
    std::string_view about; // what the records are, as --help introduces their fields
    std::span<const Field> fields;
    const RecordKind* follows = nullptr; // the kind whose fields come first in each record
};

extern const RecordKind kProposalRecord;   // --format csv|json: one per proposal
extern const RecordKind kClockRecord;      // --clocks: one per clock and rate
extern const RecordKind kDecodeRecord;     // --decode
extern const RecordKind kHostRecord;       // --host: after the proposal record's fields
extern const RecordKind kBusNodeRecord;    // --bus: "nodes"
extern const RecordKind kBusVq824tRecord;  // --bus: a VQ824T node's fields after kBusNodeRecord's
extern const RecordKind kBusPairRecord;    // --bus: "pairs"
extern const RecordKind kControllerRecord; // --controllers

// Writes the shortest text that reads back as `value`, with "." whatever the locale, in plain
// digits ("400000", "0.00001") when they fit in 32 characters, else with an exponent ("1e-300"),
// at `first`; at most kLongestDouble characters. Returns their end.
inline constexpr std::size_t kLongestDouble = 32;
char* WriteShortestDouble(char* first, double value);
void AppendShortestDouble(std::string& text, double value);

// `value` as a JSON number that a reader takes for floating point ("500000.0", "0.5", "1e-300"),
// or null when it is not finite; at most kLongestDouble + 2 characters.
char* WriteJsonNumber(char* first, double value);
void AppendJsonNumber(std::string& text, double value);

// `text` as a JSON string with its quotes ("\"a \\\"b\\\"\""): quotes, backslashes and control
// characters escaped, these as \u00XX (below U+0020, DEL and the C1 controls U+0080 to U+009F, so
// that no reader's terminal is driven by them); the text is UTF-8.
void AppendJsonString(std::string& text, std::string_view value);

enum class RecordSyntax { Csv, Json };

// Writes records of one kind, or of several kinds joined (a host record: the proposal's fields
// followed by the host's), as CSV lines or JSON objects.
//
// Finding a double's shortest text costs more than any other part of a record, and most values
// recur: the inputs and the prescaler's values over the records of a pair, the real sample point
// and the tolerance of a segment split over a whole batch. So each double's text is remembered by
// the value's bits in a table of recent values, and each field's lead (a comma; a JSON key) is
// made once.
class RecordWriter {
public:
    RecordWriter(RecordSyntax syntax, std::initializer_list<const RecordKind*> kinds);
    ~RecordWriter();
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    // The CSV header line of the fields, without its line end.
    std::string CsvHeader() const;

    // The record's text: the CSV line without its line end, or the JSON object "{...}"; valid
    // until the next call.
    std::string_view Of(const Record& record);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Every kind above, in this order.
extern const std::span<const RecordKind* const> kRecordKinds;

// The fields of every kind as --help lists them: each kind's introduction, then a line per field
// with its name, unit and meaning in columns.
void AppendRecordFieldsHelp(std::string& text);

// The README's field table in Markdown: every field of every kind once, with its unit, meaning
// and the records it is in, then each kind's order.
std::string FieldTableMarkdown();

} // namespace vq::cli
