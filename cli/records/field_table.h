// The one table of the command line's record fields: each field once, with its name, unit,
// meaning and the member of Record that holds its value. The CSV header and rows, the JSON
// objects (record_writer.h), the field lists of --help (and so of the manual page, fields_help.h)
// and the README's field table (field_markdown.h) are all made from it; each kind of record (a
// proposal, a clock's choice, a decoded register, a host match, a bus node or pair, a controller)
// is a list of its fields in their order.
//
// A record is one Record value: the writer of a kind fills the members its fields read. The
// table is a constant of this header so that a writer of a kind is made for its fields' types.
#pragma once

#include "engine/analysis/bus.h"
#include "engine/analysis/host_match.h"
#include "engine/codecs/pcan_basic_word.h"
#include "engine/codecs/python_can_timing.h"
#include "engine/model/btr_register.h"
#include "engine/model/controllers.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <utility>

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
    // names[i] belongs to values[i], and only the first `count` entries are meant: BTR0/BTR1 take
    // a count of 2, CNF1 to CNF3 a count of 3. The names are views, so their text must outlive the
    // record.
    std::array<std::string_view, 3> names{};
    std::array<std::uint16_t, 3> values{};
    std::size_t count = 0;
    int digits = 2;
};

// Every value a record may carry; each kind of record fills those of its fields.
struct Record {
    // The inputs and the search's own steps.
    double cpu_mhz = 0;
    // A member is optional where its field may have no value to show. A plain member that a writer
    // leaves unfilled keeps 0, false or an empty text, which a reader cannot tell from a real
    // value, so a writer must set every plain member that its kind's fields read.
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
    // Two fields read this member: Field::sjw_tq in a decoded register's record and Field::sjw in
    // a bus node's. A change of its type or unit touches both.
    int sjw_tq = 0;
    std::optional<double> tolerance_percent;
    std::optional<double> margin_percent;
    std::optional<double> reference_budget_ppm;
    // How long a bus the setting serves.
    std::optional<double> max_round_trip_ns;
    std::optional<double> max_bus_length_m;
    // These flags start false, so a writer sets them just on the settings they describe. The two
    // below_ flags qualify a recommended setting; a clock's record carries them without
    // `recommended` itself.
    bool recommended = false;
    bool below_min_margin = false;
    bool below_reference = false;
    // A clock of --clocks.
    bool serves_every_rate = false;
    std::optional<double> largest_error_percent;
    // A host adapter of --host.
    std::string_view host;
    // The host_ members stand apart from the VQ824T's because a host record follows the proposal's
    // fields: one Record then holds both settings at once, and shared members would overwrite each
    // other.
    double host_clock_mhz = 0;
    int host_brp = 0;
    // An integer, unlike tq_ns, because ip link takes the time quantum in whole nanoseconds.
    std::int64_t host_tq_ns = 0;
    int host_prop_seg_tq = 0;
    int host_phase_seg1_tq = 0;
    int host_phase_seg2_tq = 0;
    int host_sjw_tq = 0;
    double host_rate_bd = 0;
    // Read by Field::host_rate_difference_ppm, where it is signed, and by
    // Field::pair_rate_difference_ppm, where it is an absolute value. The writer of each kind has
    // to store the form its row's meaning promises.
    double rate_difference_ppm = 0;
    double host_sample_point_percent = 0;
    double sample_point_difference_points = 0;
    std::optional<double> oscillator_budget_ppm;
    // This and the other text members are views and own nothing. A writer that builds such a
    // command at run time must keep the string alive until the record is written.
    std::optional<std::string_view> ip_link;
    std::optional<NamedRegisters> registers;
    std::optional<std::string_view> systemd_networkd;
    std::optional<std::string_view> python_can;
    std::optional<RegisterValue> pcan_basic_btr0btr1;
    // A node and a pair of --bus.
    std::string_view name;
    std::string_view controller;
    double clock_mhz = 0;
    // Written under the column name "brp", as is the member brp, but with another meaning: this
    // one counts clock periods per quantum, while brp is the raw prescaler field of the VQ824T's
    // register.
    int prescaler = 0;
    int tseg1_tq = 0;
    int tseg2_tq = 0;
    double rate_bd = 0;
    double error_ppm = 0;
    double sample_point_percent = 0;
    double round_trip_ns = 0;
    // Shared by Field::node_ok and Field::pair_ok, which differ in meaning though both are written
    // as "ok".
    bool ok = false;
    std::optional<RegisterValue> best_btr;
    std::optional<double> best_smallest_slack_ppm;
    std::optional<double> gain_ppm;
    std::optional<bool> best_is_current;
    std::string_view a;
    std::string_view b;
    std::optional<double> slack_ppm;
    // A controller of --controllers.
    std::string_view kernel_name;
    int tseg1_min_tq = 0;
    int tseg1_max_tq = 0;
    int tseg2_min_tq = 0;
    int tseg2_max_tq = 0;
    // Separate from sjw_max_tq, although both are written under that name: this is a controller's
    // fixed limit and has a value in each record, while the other depends on the setting and may
    // be empty.
    int controller_sjw_max_tq = 0;
    int brp_min = 0;
    int brp_max = 0;
    int brp_inc = 0;
    int clock_divider = 0;
};

// The fields, one enumerator each, in the order of kFields.
enum class Field : std::uint8_t {
    // An enumerator's value is the index of its row in kFields, so a new field needs its
    // enumerator and its row at the same position. cpu_mhz is 0, brp is 4 and clock_divider, the
    // last, is 79.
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
    reference_budget_ppm,
    max_round_trip_ns,
    max_bus_length_m,
    recommended,
    below_min_margin,
    below_reference,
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
    systemd_networkd,
    python_can,
    pcan_basic_btr0btr1,
    // The enumerators with a node_, pair_ or controller_ prefix exist where a column name is used
    // again with another meaning. The enumerators must differ, while the written names "name",
    // "ok" and "sjw_max_tq" may repeat from one kind to another.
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
    best_is_current,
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

// The part of a row that has the same type for every field, so that rows can lie in one array. The
// texts are views of literals or of the MeaningText constants below, both of which last as long as
// the program.
struct FieldRow {
    Field field;
    // Not unique over the whole table: "name", "brp", "ok", "sjw_max_tq" and "rate_difference_ppm"
    // each stand in two rows. Within one kind's list the names are distinct, which its JSON
    // objects need, so look a field up by its Field and not by its name.
    std::string_view name; // the CSV column and JSON key
    std::string_view unit; // "" for a count, a flag, a register or a text
    // May hold any character, a bar included, as in "|rate_a - rate_b| / nominal"; the Markdown
    // maker escapes bars itself, so write them plainly here.
    std::string_view meaning;
};

// A field's row with the member of Record that holds its value, so that a writer knows each
// field's type when it is compiled.
template <auto Member> struct Row : FieldRow { static constexpr auto kMember = Member; };

// A meaning made at compile time of texts and whole numbers, for those that quote a limit kept
// elsewhere: the table stays a constant.
struct MeaningText {
    // Fixed room, since a constant cannot keep heap memory. A text longer than this makes at()
    // throw while the constant is evaluated, which stops the build, so a longer meaning needs a
    // larger array.
    std::array<char, 160> chars{};
    // The number of characters in use and the place of the next one. There is no end mark to rely
    // on, so read the text through view().
    std::size_t size = 0;

    // Copies the characters, so the piece need not outlive the call. Returning the object itself
    // lets pieces and numbers be chained in one expression.
    inline constexpr MeaningText& operator<<(std::string_view piece) {
        for (const char c : piece) {
            chars.at(size++) = c;
        }
        return *this;
    }
    // The remainders come out last digit first, so they are collected and then copied backwards:
    // 64 gives '4', then '6', and is written as "64". The loop tests at its end so that 0 still
    // writes one digit. The number must be 0 or more, since no sign is written. Twelve places are
    // enough for the ten digits of a 32-bit int.
    inline constexpr MeaningText& operator<<(int number) {
        std::array<char, 12> digits{};
        std::size_t count = 0;
        do {
            digits.at(count++) = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number > 0);
        while (count > 0) {
            chars.at(size++) = digits.at(--count);
        }
        return *this;
    }
    // The view points into this object, so the object must outlive it. The rows may keep such
    // views because the constants below have static storage; a view of a temporary or of the
    // lambdas' local `text` would dangle.
    constexpr std::string_view view() const { return {chars.data(), size}; }
};

// The operators change the object they write to, so each text is built in a lambda called at once
// and then kept as a constant. This one must stay above kSjwMaxMeaning, which copies it, and
// SjwMaxFormula() gives the same characters to the help.
inline constexpr MeaningText kSjwMaxFormula = [] {
    MeaningText text;
    text << "min(" << engine::kVq824tLimits.sjw_max_tq << ", ps1, ps2)";
    return text;
}();
// The subtraction binds tighter than <<, so the number written is one less than what
// BtrFieldLargest returns for the mask: a result of 63 would give "0..62". The range is thus tied
// to the register's mask and follows it when it changes.
inline constexpr MeaningText kBrpMeaning = [] {
    MeaningText text;
    text << "baud rate prescaler field, 0.." << engine::BtrFieldLargest(engine::kBtrBrpMask) - 1;
    return text;
}();
inline constexpr MeaningText kSjwMaxMeaning = [] {
    MeaningText text;
    text << "largest SJW, " << kSjwMaxFormula.view() << "; empty: ps1 below 1";
    return text;
}();
// A number is written through the int operator. A limit with a fraction would be converted without
// an error, 0.5 becoming 0, so the text is right only while the limit is a whole number of
// percent.
inline constexpr MeaningText kIpLinkMeaning = [] {
    MeaningText text;
    text << "the command that sets can0; empty: none within "
         << engine::kHostRateDifferenceMaxPercent << " %";
    return text;
}();
// Quotes the same limit as kIpLinkMeaning, but the field has one more reason to be empty: a
// controller without a codec can have an ip_link and still no registers.
inline constexpr MeaningText kRegistersMeaning = [] {
    MeaningText text;
    text << "BTR0/BTR1 or CNF1-CNF3; empty: no codec or none within "
         << engine::kHostRateDifferenceMaxPercent << " %";
    return text;
}();

// The codec's four limits are quoted from their constants, so the text follows them. The fixed
// words take 134 of the 160 characters of MeaningText, which leaves 26 for the four numbers and
// for any words added later.
inline constexpr MeaningText kPythonCanMeaning = [] {
    MeaningText text;
    text << "can.BitTiming(...) for python-can 4.1 and later; empty: no ip_link, or beyond brp "
         << engine::codecs::kPythonCanBrpMax << ", tseg1 " << engine::codecs::kPythonCanTseg1Max
         << ", tseg2 " << engine::codecs::kPythonCanTseg2Max << ", sjw "
         << engine::codecs::kPythonCanSjwMax << ", or a sample point below 50 %";
    return text;
}();
// The frequency is divided down to MHz before it is written, so 8000000 would appear as 8. The
// cast picks the int operator whatever integer type the constant has.
inline constexpr MeaningText kPcanBasicMeaning = [] {
    MeaningText text;
    text << "PCAN-Basic's BTR0BTR1 word; empty: no ip_link, or no SJA1000 at "
         << static_cast<int>(engine::codecs::kPcanBasicClockHz / 1000000) << " MHz";
    return text;
}();

// Each row reads its member of Record.
inline constexpr std::tuple kRowList{
    Row<&Record::cpu_mhz>{Field::cpu_mhz, "cpu_mhz", "MHz", "CPU frequency (--clocks: the clock)"},
    Row<&Record::baud_bd>{Field::baud_bd, "baud_bd", "Bd",
                          "wanted baud rate; empty: none (--decode without --baud)"},
    Row<&Record::tosc_ns>{Field::tosc_ns, "tosc_ns", "ns", "oscillator period"},
    Row<&Record::tbit_us>{Field::tbit_us, "tbit_us", "\xC2\xB5s", "wanted bit time"},
    Row<&Record::brp>{Field::brp, "brp", "", kBrpMeaning.view()},
    Row<&Record::ntseg1>{Field::ntseg1, "ntseg1", "tq", "time segment 1 (propagation + phase 1)"},
    Row<&Record::ntseg2>{Field::ntseg2, "ntseg2", "tq", "time segment 2 (phase 2)"},
    Row<&Record::btr>{Field::btr, "btr", "",
                      "register value, SJW bits 0 (--decode: as given); empty: no usable setting"},
    Row<&Record::baudrate_real>{Field::baudrate_real, "baudrate_real", "Bd",
                                "real baud rate of the register value"},
    Row<&Record::baudrate_error_percent>{
        Field::baudrate_error_percent, "baudrate_error_percent", "%",
        "(real - wanted) / wanted * 100; empty: no wanted rate or setting"},
    Row<&Record::sp>{Field::sp, "sp", "%", "sample point as the list shows it (unrounded bit)"},
    Row<&Record::nb>{Field::nb, "nb", "tq", "quanta per bit, 1 + time segment 1 + time segment 2"},
    Row<&Record::tq_ns>{Field::tq_ns, "tq_ns", "ns", "time quantum"},
    Row<&Record::sp_real_percent>{Field::sp_real_percent, "sp_real_percent", "%",
                                  "real sample point, 100 * (1 + ntseg1) / nb"},
    Row<&Record::prop_seg_tq>{
        Field::prop_seg_tq, "prop_seg_tq", "tq",
        "propagation segment for --prop-delay (--bus: the longest round trip), at most nb"},
    Row<&Record::ps1_tq>{Field::ps1_tq, "ps1_tq", "tq",
                         "phase segment 1, time segment 1 - prop_seg_tq"},
    Row<&Record::ps2_tq>{Field::ps2_tq, "ps2_tq", "tq", "phase segment 2, time segment 2"},
    Row<&Record::sjw_max_tq>{Field::sjw_max_tq, "sjw_max_tq", "tq", kSjwMaxMeaning.view()},
    Row<&Record::btr_sjw_max>{Field::btr_sjw_max, "btr_sjw_max", "",
                              "register value with SJW = sjw_max_tq; empty: none"},
    Row<&Record::tolerance_percent>{
        Field::tolerance_percent, "tolerance_percent", "%",
        "oscillator tolerance at the record's SJW (sjw_max_tq, sjw_tq or sjw); empty: ps1 below 1"},
    Row<&Record::margin_percent>{
        Field::margin_percent, "margin_percent", "%",
        "tolerance_percent - |error|; empty: no tolerance or no wanted rate"},
    Row<&Record::reference_budget_ppm>{
        Field::reference_budget_ppm, "reference_budget_ppm", "ppm",
        "2 * min(tolerance, a standard node's) - |error|: room left for both oscillators beside "
        "a standard node; empty: no tolerance"},
    Row<&Record::max_round_trip_ns>{
        Field::max_round_trip_ns, "max_round_trip_ns", "ns",
        "longest round trip, in whole quanta, that keeps a margin above 0 (|error| 0 without a "
        "wanted rate) at the largest SJW (--decode: its own), whatever --prop-delay; empty: none"},
    Row<&Record::max_bus_length_m>{
        Field::max_bus_length_m, "max_bus_length_m", "m",
        "longest bus at --node-delay whose round trip max_round_trip_ns holds, rounded down to "
        "0.1 m; empty: none, not even twice the node delay"},
    Row<&Record::recommended>{
        Field::recommended, "recommended", "",
        "true on the one setting to take (of those shown, when any is usable)"},
    Row<&Record::below_min_margin>{
        Field::below_min_margin, "below_min_margin", "",
        "true on a recommended setting whose margin is above 0 but below --min-margin (no setting "
        "had it)"},
    Row<&Record::below_reference>{
        Field::below_reference, "below_reference", "",
        "true on a recommended setting whose reference_budget_ppm is at most 2 * --ppm (no setting "
        "with a margin had more): not for a typical bus"},
    Row<&Record::serves_every_rate>{
        Field::serves_every_rate, "serves_every_rate", "",
        "true: every rate's setting has the minimum margin and room for --ppm beside a standard "
        "node"},
    Row<&Record::largest_error_percent>{
        Field::largest_error_percent, "largest_error_percent", "%",
        "largest |error| of the clock's rates; empty: a rate has no usable setting"},
    Row<&Record::sjw_tq>{Field::sjw_tq, "sjw_tq", "tq", "the register's SJW, its field plus 1"},
    Row<&Record::host>{Field::host, "host", "", "the host's controller"},
    Row<&Record::host_clock_mhz>{Field::host_clock_mhz, "host_clock_mhz", "MHz",
                                 "its CAN clock as Linux reports it"},
    Row<&Record::host_brp>{Field::host_brp, "host_brp", "", "its prescaler"},
    Row<&Record::host_tq_ns>{Field::host_tq_ns, "host_tq_ns", "ns",
                             "its time quantum in whole ns, as ip link takes it"},
    Row<&Record::host_prop_seg_tq>{Field::host_prop_seg_tq, "host_prop_seg_tq", "tq",
                                   "propagation segment (the kernel's split)"},
    Row<&Record::host_phase_seg1_tq>{Field::host_phase_seg1_tq, "host_phase_seg1_tq", "tq",
                                     "phase segment 1"},
    Row<&Record::host_phase_seg2_tq>{Field::host_phase_seg2_tq, "host_phase_seg2_tq", "tq",
                                     "phase segment 2"},
    Row<&Record::host_sjw_tq>{Field::host_sjw_tq, "host_sjw_tq", "tq", "its SJW"},
    Row<&Record::host_rate_bd>{Field::host_rate_bd, "host_rate_bd", "Bd", "its real rate"},
    Row<&Record::rate_difference_ppm>{Field::host_rate_difference_ppm, "rate_difference_ppm", "ppm",
                                      "(host - VQ824T) / VQ824T real rate, signed"},
    Row<&Record::host_sample_point_percent>{Field::host_sample_point_percent,
                                            "host_sample_point_percent", "%",
                                            "its real sample point"},
    Row<&Record::sample_point_difference_points>{Field::sample_point_difference_points,
                                                 "sample_point_difference_points", "",
                                                 "host - VQ824T, percentage points"},
    Row<&Record::oscillator_budget_ppm>{
        Field::oscillator_budget_ppm, "oscillator_budget_ppm", "ppm",
        "2 * the smaller tolerance - rate difference: room left for both oscillators; empty: a "
        "phase segment 1 below 1"},
    Row<&Record::ip_link>{Field::ip_link, "ip_link", "", kIpLinkMeaning.view()},
    Row<&Record::registers>{Field::registers, "registers", "", kRegistersMeaning.view()},
    Row<&Record::systemd_networkd>{
        Field::systemd_networkd, "systemd_networkd", "",
        "the [CAN] section of a systemd .network file (6 lines, SyncJumpWidth= included); empty: "
        "no ip_link"},
    Row<&Record::python_can>{Field::python_can, "python_can", "", kPythonCanMeaning.view()},
    Row<&Record::pcan_basic_btr0btr1>{Field::pcan_basic_btr0btr1, "pcan_basic_btr0btr1", "",
                                      kPcanBasicMeaning.view()},
    Row<&Record::name>{Field::node_name, "name", "", "the node's name"},
    Row<&Record::controller>{Field::node_controller, "controller", "",
                             "its controller, as --controllers names it"},
    Row<&Record::clock_mhz>{
        Field::clock_mhz, "clock_mhz", "MHz",
        "the clock it is given (the VQ824T: its CPU clock; others: the CAN clock)"},
    Row<&Record::prescaler>{Field::prescaler, "brp", "",
                            "its prescaler, clock periods per quantum"},
    Row<&Record::tseg1_tq>{Field::tseg1, "tseg1", "tq", "time segment 1 (propagation + phase 1)"},
    Row<&Record::tseg2_tq>{Field::tseg2, "tseg2", "tq", "time segment 2 (phase 2)"},
    Row<&Record::sjw_tq>{Field::sjw, "sjw", "tq", "its SJW"},
    Row<&Record::rate_bd>{Field::rate_bd, "rate_bd", "Bd", "its real rate"},
    Row<&Record::error_ppm>{Field::error_ppm, "error_ppm", "ppm",
                            "(rate - nominal) / nominal, signed"},
    Row<&Record::sample_point_percent>{Field::sample_point_percent, "sample_point_percent", "%",
                                       "real sample point, 100 * (1 + tseg1) / nb"},
    Row<&Record::round_trip_ns>{Field::round_trip_ns, "round_trip_ns", "ns",
                                "the longest round trip to another node"},
    Row<&Record::ok>{Field::node_ok, "ok", "", "true: time segment 1 holds the round trip"},
    Row<&Record::best_btr>{Field::best_btr, "best_btr", "",
                           "the setting (SJW bits included) that leaves the most slack: the "
                           "list's if it gains 1 ppm or more, else the current one; empty: none"},
    Row<&Record::best_smallest_slack_ppm>{Field::best_smallest_slack_ppm, "best_smallest_slack_ppm",
                                          "ppm", "the smallest slack of its pairs with best_btr"},
    Row<&Record::gain_ppm>{Field::gain_ppm, "gain_ppm", "ppm",
                           "best_smallest_slack_ppm against the current setting's"},
    Row<&Record::best_is_current>{
        Field::best_is_current, "best_is_current", "",
        "true: best_btr is the current setting (no other gains 1 ppm); empty: none"},
    Row<&Record::a>{Field::pair_a, "a", "", "the earlier node of the pair in the file"},
    Row<&Record::b>{Field::pair_b, "b", "", "the later node"},
    Row<&Record::rate_difference_ppm>{Field::pair_rate_difference_ppm, "rate_difference_ppm", "ppm",
                                      "|rate_a - rate_b| / nominal"},
    Row<&Record::slack_ppm>{Field::slack_ppm, "slack_ppm", "ppm",
                            "oscillator_budget_ppm - (ppm_a + ppm_b); empty: no budget"},
    Row<&Record::ok>{Field::pair_ok, "ok", "", "true: the pair works"},
    Row<&Record::name>{Field::controller_name, "name", "",
                       "the controller's name for --host and --bus"},
    Row<&Record::kernel_name>{Field::kernel_name, "kernel_name", "", "its Linux driver's name"},
    Row<&Record::tseg1_min_tq>{Field::tseg1_min_tq, "tseg1_min_tq", "tq",
                               "shortest time segment 1"},
    Row<&Record::tseg1_max_tq>{Field::tseg1_max_tq, "tseg1_max_tq", "tq", "longest time segment 1"},
    Row<&Record::tseg2_min_tq>{Field::tseg2_min_tq, "tseg2_min_tq", "tq",
                               "shortest time segment 2"},
    Row<&Record::tseg2_max_tq>{Field::tseg2_max_tq, "tseg2_max_tq", "tq", "longest time segment 2"},
    Row<&Record::controller_sjw_max_tq>{Field::controller_sjw_max_tq, "sjw_max_tq", "tq",
                                        "largest SJW the controller takes"},
    Row<&Record::brp_min>{Field::brp_min, "brp_min", "", "smallest prescaler"},
    Row<&Record::brp_max>{Field::brp_max, "brp_max", "", "largest prescaler"},
    Row<&Record::brp_inc>{Field::brp_inc, "brp_inc", "", "prescaler step"},
    Row<&Record::clock_divider>{Field::clock_divider, "clock_divider", "",
                                "the CAN clock is the clock given / this (the VQ824T: 2)"},
};

// Counts the rows, not the enumerators. The two agree only because of the static_assert on
// clock_divider below.
inline constexpr std::size_t kFieldCount = std::tuple_size_v<decltype(kRowList)>;

// Compares each row's Field with its place in the tuple and joins the results with &&. With the
// rows of brp and ntseg1 swapped, place 4 would hold ntseg1, whose value is 5, and the result
// would be false. A row left out in the middle shifts those after it and fails in the same way.
// Only the Field is compared: that a row names the right member of Record is for its author to see
// to.
constexpr bool RowsInFieldOrder() {
    return [&]<std::size_t... Index>(std::index_sequence<Index...>) {
        return ((static_cast<std::size_t>(std::get<Index>(kRowList).field) == Index) && ...);
    }
    (std::make_index_sequence<kFieldCount>{});
}
// RowOf and the README's table use a Field as an index without a search. Without this order they
// would show another field's name, unit and meaning.
static_assert(RowsInFieldOrder(), "kRowList must hold one row per Field, in its order");
// The meanings of best_btr and best_is_current have the 1 ppm written out in words. If the
// engine's threshold changes, the build stops here until both texts are changed with it.
static_assert(engine::kBestSettingGainPpmLeast == 1, "best_btr's meaning says 1 ppm");
// Completes the check of the order, which would still pass if rows were missing at the end. The
// last enumerator is 79, so 80 rows are needed. A field added after clock_divider has to take its
// place in this line.
static_assert(kFieldCount == static_cast<std::size_t>(Field::clock_divider) + 1);

// Every field's row, in the order of Field.
inline constexpr auto kFieldRows = std::apply(
    [](const auto&... row) {
        // Each Row is a type of its own because of its Member, so the cast copies just the common
        // FieldRow part into the array. The member is lost here: code that needs the value or its
        // type must go through kRowList instead.
        return std::array<FieldRow, sizeof...(row)>{static_cast<const FieldRow&>(row)...};
    },
    kRowList);
// A view of the constant array, so readers can loop over the rows or index them without naming the
// array's length.
inline constexpr std::span<const FieldRow> kFields(kFieldRows);

// The largest SJW of a VQ824T setting as the field table and the help write it:
// "min(4, ps1, ps2)".
constexpr std::string_view SjwMaxFormula() {
    // Points into the constant, so the result stays valid for the whole run and can be kept.
    return kSjwMaxFormula.view();
}

// Takes constant time, as the Field is itself the index. The index is not checked, so the argument
// must be one of the enumerators and not a number cast to Field. The reference is to a constant
// row and may be kept.
constexpr const FieldRow& RowOf(Field field) {
    return kFields[static_cast<std::size_t>(field)];
}

// The kinds of record and their fields in order (CSV columns, JSON keys).
struct RecordKind {
    std::string_view label; // the records' name in the README's table: "records", "--clocks"
    std::string_view about; // what the records are, as --help introduces their fields
    // A view of one of the arrays below, which must have static storage. Its order is the order of
    // output, so moving an entry moves a CSV column.
    std::span<const Field> fields;
    // Null for a kind that stands alone. Otherwise `fields` lists just what is added: a host
    // record consists of the proposal's fields and then those of kHostFields, and code that wants
    // the whole record must join the two.
    const RecordKind* follows = nullptr; // the kind whose fields come first in each record
};

// As the first kind in kKindList, it also gives the README's table its first 26 rows.
// max_bus_length_m is absent on purpose: it has a kind of its own, since it is written only in
// some runs.
inline constexpr Field kProposalFields[] = {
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
    Field::reference_budget_ppm,
    Field::max_round_trip_ns,
    Field::recommended,
    Field::below_min_margin,
    Field::below_reference,
};

// The first three fields describe the clock and so repeat on each of its records; those from
// baud_bd on describe one rate. When a rate has no usable setting, btr is empty there and
// largest_error_percent is empty for the clock.
inline constexpr Field kClockFields[] = {
    Field::cpu_mhz,
    Field::serves_every_rate,
    Field::largest_error_percent,
    Field::baud_bd,
    Field::btr,
    Field::baudrate_error_percent,
    Field::sp_real_percent,
    Field::margin_percent,
    Field::reference_budget_ppm,
    Field::btr_sjw_max,
    Field::below_min_margin,
    Field::below_reference,
};

// A decoded register brings its own SJW, so sjw_tq stands where a proposal has sjw_max_tq and
// btr_sjw_max, and the tolerance is taken at that SJW. The recommendation flags are left out, as
// there is one setting and no choice.
inline constexpr Field kDecodeFields[] = {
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
    Field::reference_budget_ppm,
    Field::max_round_trip_ns,
};

// Written only with --node-delay, so that the columns of the other runs stay as they are.
inline constexpr Field kBusLengthFields[] = {Field::max_bus_length_m};

// Holds the host's side alone; the VQ824T's fields come before it through `follows`.
// systemd_networkd, python_can and pcan_basic_btr0btr1 are empty whenever ip_link is, by their
// rows' meanings.
inline constexpr Field kHostFields[] = {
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
    Field::systemd_networkd,
    Field::python_can,
    Field::pcan_basic_btr0btr1,
};

// Reuses a proposal's fields where the meaning is the same and has its own where it differs. So
// tq_ns has one row in the README, marked "records, --decode, --bus nodes", while the node's brp
// has a row apart from the register's.
inline constexpr Field kBusNodeFields[] = {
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
    Field::reference_budget_ppm,
    Field::node_ok,
};

// All four read optional members, so a VQ824T node without a best setting can still be written,
// with empty values.
inline constexpr Field kBusVq824tFields[] = {Field::best_btr, Field::best_smallest_slack_ppm,
                                             Field::gain_ppm, Field::best_is_current};

// oscillator_budget_ppm is shared with the host record, so its meaning must fit both a host and a
// pair. Slack is what the two nodes' own ppm leave of it: a budget of 3000 with nodes of 100 and
// 150 leaves 2750.
inline constexpr Field kBusPairFields[] = {
    Field::pair_a,    Field::pair_b,  Field::pair_rate_difference_ppm, Field::oscillator_budget_ppm,
    Field::slack_ppm, Field::pair_ok,
};

// Each of these reads a plain member of Record, so no value in a controller's record is ever
// empty.
inline constexpr Field kControllerFields[] = {
    Field::controller_name, Field::kernel_name,  Field::tseg1_min_tq,          Field::tseg1_max_tq,
    Field::tseg2_min_tq,    Field::tseg2_max_tq, Field::controller_sjw_max_tq, Field::brp_min,
    Field::brp_max,         Field::brp_inc,      Field::clock_divider,
};

// The label is also what the README prints for the kinds that follow this one, as in "the fields
// of records, then". Line breaks in `about` are set by hand, so reworded text has to be wrapped
// again.
inline constexpr RecordKind kProposalRecord{
    "records",
    "CSV columns and JSON keys of --format csv|json, in order (empty in CSV, null in\n"
    "JSON where a record has none):",
    kProposalFields};
inline constexpr RecordKind kClockRecord{
    "--clocks", "With --clocks, one record per clock and rate, clocks ranked:", kClockFields};
inline constexpr RecordKind kDecodeRecord{"--decode", "With --decode, one record:", kDecodeFields};
// It ends records of two kinds, a proposal's and a decoded register's, while `follows` can name
// just one; so it is left null and `about` tells where the field goes.
inline constexpr RecordKind kBusLengthRecord{
    "--node-delay",
    "With --bus-length and --node-delay, a proposal's record and --decode's (with\n"
    "--host, before the host's fields) end with:",
    kBusLengthFields};
// `follows` names the usual case, the recommended setting's record. With --decode the register's
// record comes first instead, which only `about` says.
inline constexpr RecordKind kHostRecord{
    "--host",
    "With --host, the VQ824T's record (the recommended setting's as "
    "--format json\nwrites it; with --decode, the register's as --decode "
    "writes it) is followed by\nthe host's fields:",
    kHostFields, &kProposalRecord};
inline constexpr RecordKind kBusNodeRecord{
    "--bus nodes", "With --bus --format json, each object of its nodes array:", kBusNodeFields};
// The text begins in lower case because it reads on from the bus node kind's, as the pair kind's
// does after it. These three must therefore stay together and in this order in kKindList.
inline constexpr RecordKind kBusVq824tRecord{
    "--bus VQ824T nodes", "and a VQ824T node also:", kBusVq824tFields, &kBusNodeRecord};
inline constexpr RecordKind kBusPairRecord{"--bus pairs",
                                           "each object of its pairs array:", kBusPairFields};
inline constexpr RecordKind kControllerRecord{
    "--controllers",
    "With --controllers --format csv|json, one record per "
    "controller:",
    kControllerFields};

// Every kind above, in this order.
inline constexpr const RecordKind* kKindList[] = {
    &kProposalRecord, &kClockRecord,     &kDecodeRecord,  &kBusLengthRecord, &kHostRecord,
    &kBusNodeRecord,  &kBusVq824tRecord, &kBusPairRecord, &kControllerRecord};
// The order here decides the README's rows: a field stands where the first kind that lists it puts
// it. The proposals give 26 rows, the clocks add 2 and the decoded register adds sjw_tq, so
// max_bus_length_m is the 30th. A new kind must be added to kKindList, or its labels and any
// fields of its own stay out of the README.
inline constexpr std::span<const RecordKind* const> kRecordKinds(kKindList);

} // namespace vq::cli
