/*
 * Matches Linux CAN controllers to one VQ824T setting and writes, for each host, its timing and
 * the configuration forms it has. The setting comes either from the engine's recommendation for a
 * clock and rate (RunHost, which RunHostForPair reaches from typed text) or from a register value
 * (RunHostDecode). Both ways first read the hosts into HostSpecs, then describe their side in a
 * Vq824tSide and meet in WriteMatches. There every host is matched before anything is written, and
 * the records view strings owned by those matches, so the matches must outlive the writing.
 */
#include "cli/run_host.h"

#include "cli/exit_status.h"
#include "cli/pair_input.h"
#include "cli/records/record_writer.h"
#include "cli/records/value_texts.h"
#include "cli/strict_number.h"
#include "engine/analysis/bus.h"
#include "engine/analysis/choice.h"
#include "engine/analysis/host_match.h"
#include "engine/codecs/vq824t_btr.h"
#include "engine/controllers/controller_table.h"
#include "engine/search/result_texts.h"
#include "engine/words/details_texts.h"
#include "files/bus_file.h"
#include "runtime/conversions.h"
#include "runtime/errors.h"
#include "runtime/shown_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace vq::cli {
namespace {

// One host to match: its limits and its clock in whole Hz, however the user named it.
struct HostSpec {
    // Not owned: it points either into the controller table or at the object that `file_limits`
    // keeps alive.
    const engine::ControllerLimits* controller = nullptr;
    std::int64_t clock_hz = 0;
    // The limits of a --host-json file's controller that the table lacks, which `controller`
    // views; none for a table row.
    std::shared_ptr<const engine::ControllerLimits> file_limits;
};

// Reads one CONTROLLER@CLOCK_MHZ, such as "sja1000@8", which gives the sja1000 row and 8000000 Hz.
// Every fault throws InvalidArgument with the text quoted.
HostSpec ReadHostSpec(std::string_view text) {
    const std::size_t at = text.find('@');
    const std::string shown = ShownText(text);
    if (at == std::string_view::npos) {
        throw InvalidArgument("--host: \"" + shown + "\" is not CONTROLLER@CLOCK_MHZ");
    }
    HostSpec spec;
    spec.controller = engine::FindController(text.substr(0, at));
    // The VQ824T is a row of the same table, so it has to be refused by itself: it is the other
    // side of the match.
    if (spec.controller == nullptr || spec.controller == &engine::kVq824tLimits) {
        throw InvalidArgument("--host: \"" + shown +
                              "\" names no Linux controller that --controllers lists");
    }
    // All that follows the first '@' must be the number, so a second '@' lands in the number's
    // text.
    const std::optional<double> mhz = StrictDecimal(text.substr(at + 1));
    // Rounded to whole Hz before the range is tested, so a clock such as 0.0000001 MHz becomes 0
    // Hz and is refused although it is above 0.
    const double hz = mhz ? std::round(*mhz * 1e6) : 0;
    // Written as a negated "inside the range", which a NaN fails as well. The test must precede
    // the cast below, since casting a double that does not fit the integer is undefined.
    if (!mhz || !(hz >= 1 && hz <= static_cast<double>(engine::kBusClockHzMax))) {
        throw InvalidArgument("--host: \"" + shown +
                              "\": CLOCK_MHZ must be a decimal number of MHz in ]0;1000]");
    }
    spec.clock_hz = static_cast<std::int64_t>(hz);
    return spec;
}

// The hosts of "sja1000@8,mcp251x@8", in order.
std::vector<HostSpec> ReadHostSpecs(std::string_view text) {
    std::vector<HostSpec> specs;
    for (;;) {
        const std::size_t comma = text.find(',');
        // Without a further comma the count is npos and substr takes all that is left. An empty
        // item, as after a trailing comma, goes to ReadHostSpec too and is refused there for its
        // missing '@'.
        specs.push_back(ReadHostSpec(text.substr(0, comma)));
        if (comma == std::string_view::npos) {
            return specs;
        }
        text.remove_prefix(comma + 1);
    }
}

// The adapters of --host-json's "can0.json,can1.json", in order, each from its file; an empty
// name is refused before any file is read.
std::vector<HostSpec> ReadHostJsonSpecs(std::string_view text) {
    // Two passes: the first splits and checks the names, the second reads the files.
    std::vector<std::string> paths;
    for (std::string_view rest = text;;) {
        const std::size_t comma = rest.find(',');
        paths.emplace_back(rest.substr(0, comma));
        // This catches an empty option, a doubled comma and a trailing comma alike.
        if (paths.back().empty()) {
            throw InvalidArgument("--host-json: \"" + ShownText(text) + "\" has an empty FILE");
        }
        if (comma == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(comma + 1);
    }
    std::vector<HostSpec> specs;
    for (const std::string& path : paths) {
        try {
            files::IpDetailsAdapter adapter =
                files::ReadIpDetailsAdapterFile(path, files::FileKinds::Any);
            // `controller` may point into the limits that `file_limits` owns, so the two must
            // travel together. Moving the shared pointer hands over the ownership and leaves the
            // limits where they are, so the plain pointer stays valid.
            specs.push_back({adapter.controller, adapter.clock_hz, std::move(adapter.file_limits)});
        } catch (const files::BusFileError& fault) {
            // The file's own message is kept and the option put before it, so the user sees which
            // argument named the file.
            throw InvalidArgument("--host-json: " + std::string(fault.what()));
        }
    }
    return specs;
}

// The hosts of --host and of --host-json, in the order of the two options.
std::vector<HostSpec> ReadHosts(const HostList& hosts) {
    // --host is read first even when --host-json comes first in the output, so its fault is the
    // one reported when both are wrong.
    std::vector<HostSpec> specs =
        hosts.specs ? ReadHostSpecs(*hosts.specs) : std::vector<HostSpec>();
    if (hosts.json_files) {
        std::vector<HostSpec> adapters = ReadHostJsonSpecs(*hosts.json_files);
        // Only the insertion point depends on the order of the options; within each option the
        // hosts keep their order.
        specs.insert(hosts.json_first ? specs.begin() : specs.end(),
                     std::make_move_iterator(adapters.begin()),
                     std::make_move_iterator(adapters.end()));
    }
    return specs;
}

// A figure for the records and the text: the nearest double, written as its shortest text.
std::string Number(const engine::Ratio& value) {
    std::string text;
    AppendShortestDouble(text, value.ToDouble());
    return text;
}

// Makes the sign of a difference explicit: 12 is written as +12 and -12 stays as it is. Whatever
// does not start with a minus gets a plus, zero included.
std::string Signed(const engine::Ratio& value, int decimals) {
    const std::string text = engine::DecimalText(value, decimals);
    return text.starts_with('-') ? text : '+' + text;
}

// The host's registers for the records; none for a controller without a codec.
std::optional<NamedRegisters> Registers(const engine::HostMatch& match) {
    if (!match.registers) {
        return std::nullopt;
    }
    // The codec is dereferenced unchecked: this relies on a match having registers only when its
    // host has a codec.
    const engine::codecs::RegisterCodec& codec = *match.host->codec;
    NamedRegisters named{
        .values = match.registers->values, .count = codec.count, .digits = codec.hex_digits};
    // `names` must have room for all of the codec's field names, as the copy checks no bounds.
    std::ranges::copy(codec.field_names, named.names.begin());
    return named;
}

// The host fields of `record` (kHostRecord); its texts view `match`.
void FillHostRecord(Record& record, const engine::HostMatch& match) {
    record.host = match.host->name;
    record.host_clock_mhz = engine::Ratio(match.host_clock_hz, 1000000).ToDouble();
    record.host_brp = match.timing.brp;
    record.host_tq_ns = match.tq_ns;
    record.host_prop_seg_tq = match.prop_seg_tq;
    record.host_phase_seg1_tq = match.phase_seg1_tq;
    record.host_phase_seg2_tq = match.phase_seg2_tq;
    record.host_sjw_tq = match.timing.sjw_tq;
    record.host_rate_bd = match.rate_bd.ToDouble();
    record.rate_difference_ppm = match.rate_difference_ppm.ToDouble();
    record.host_sample_point_percent = match.sample_point_percent.ToDouble();
    record.sample_point_difference_points = match.sample_point_difference_points.ToDouble();
    // The optional figures and forms stay empty in the record when the match lacks them, so that a
    // missing one differs from zero or an empty text.
    record.oscillator_budget_ppm = match.oscillator_budget_ppm
                                       ? std::optional(match.oscillator_budget_ppm->ToDouble())
                                       : std::nullopt;
    // A view, not a copy: `match` has to stay in place until the record has been written.
    record.ip_link = match.ip_link ? std::optional<std::string_view>(*match.ip_link) : std::nullopt;
    record.registers = Registers(match);
    record.systemd_networkd = match.systemd_networkd
                                  ? std::optional<std::string_view>(*match.systemd_networkd)
                                  : std::nullopt;
    record.python_can =
        match.python_can ? std::optional<std::string_view>(*match.python_can) : std::nullopt;
    record.pcan_basic_btr0btr1 = match.pcan_basic_btr0btr1
                                     ? std::optional(RegisterValue{*match.pcan_basic_btr0btr1, 4})
                                     : std::nullopt;
}

// The forms of `shown` that the match has, a line each (the networkd section's lines each
// indented as one), in the order of kHostForms.
void AppendHostForms(std::string& text, const engine::HostMatch& match, HostForms shown) {
    // Each form goes through this, so all of them share the same indent and line end.
    const auto line = [&text](std::string_view form) { (text += "  ").append(form) += '\n'; };
    // A form needs both: the user asked for it and the match has it. One that was asked for but
    // does not exist is left out without a message.
    if (shown.Has(HostForm::Ip) && match.ip_link) {
        line(*match.ip_link);
    }
    if (shown.Has(HostForm::Networkd) && match.systemd_networkd) {
        std::string_view section = *match.systemd_networkd;
        // Cuts the section at its line ends. For "a\nb" the first round writes "a" and drops two
        // characters, the second finds no line end and writes "b". Then end + 1 wraps to 0, so
        // nothing more is dropped, and the condition stops the loop.
        for (std::size_t end = 0; end != std::string_view::npos; section.remove_prefix(end + 1)) {
            end = section.find('\n');
            line(section.substr(0, end));
        }
    }
    if (shown.Has(HostForm::PythonCan) && match.python_can) {
        line(*match.python_can);
    }
    // The word is computed before the choice of forms is looked at; an empty one means that the
    // match has no such form.
    if (const std::string word = engine::HostPcanBasicText(match);
        shown.Has(HostForm::PcanBasic) && !word.empty()) {
        line("PCAN-Basic BTR0BTR1 " + word);
    }
    if (const std::string registers = engine::HostRegistersText(match);
        shown.Has(HostForm::Registers) && !registers.empty()) {
        line("registers " + registers);
    }
}

// Appends one host's block: a line of segments, a line of rate and sample point with their
// differences from the VQ824T's side in brackets, then the chosen forms and the warnings.
void AppendHostText(std::string& text, const engine::HostMatch& match, HostForms shown) {
    text +=
        std::string(match.host->name) + " at " +
        Number(engine::Ratio(match.host_clock_hz, 1000000)) + " MHz: tq " +
        std::to_string(match.tq_ns) + " ns (brp " + std::to_string(match.timing.brp) +
        "), prop-seg " + std::to_string(match.prop_seg_tq) + ", phase-seg1 " +
        std::to_string(match.phase_seg1_tq) + ", phase-seg2 " +
        std::to_string(match.phase_seg2_tq) + ", sjw " + std::to_string(match.timing.sjw_tq) +
        "\n  rate " + engine::DecimalText(match.rate_bd, 0) + " Bd (" +
        Signed(match.rate_difference_ppm, 0) + " ppm), sample point " +
        engine::DecimalText(match.sample_point_percent, 2) + " % (" +
        Signed(match.sample_point_difference_points, 2) + " points), oscillator budget " +
        (match.oscillator_budget_ppm ? engine::DecimalText(*match.oscillator_budget_ppm, 0) + " ppm"
                                     : std::string("none (no phase segment 1 left)")) +
        '\n';
    AppendHostForms(text, match, shown);
    // In text the warnings stand under their own host; the other formats send them to the message
    // stream instead.
    for (const std::string& warning : match.warnings) {
        text += "  warning: " + warning + '\n';
    }
}

// The VQ824T's side of the matches: its setting, the bus's nominal rate, and how each format
// writes it before the host's fields.
struct Vq824tSide {
    // What the hosts are matched against; MatchHost takes it together with the nominal rate.
    engine::Vq824tSetting setting;
    std::int64_t nominal_rate_bd = 0;
    std::string textLine;   // text: the lines before the hosts
    const RecordKind* kind; // csv and json: the kind of record the host's fields follow
    Record record;          // csv and json: its fields
};

// "VQ824T at 16 MHz for 500000 Bd: BTR=1C40 (SJW 2), rate 500000 Bd, sample point 87.50 %"
std::string Vq824tLine(double cpu_mhz, double nominal_rate_bd, const engine::BitTiming& timing,
                       const engine::BitTimingFigures& figures) {
    // The rate is taken from `figures`, but the sample point is worked out anew from whole Hz and
    // whole quanta. For BTR=1C40 the sync quantum and the 13 of segment 1 make 14 of 16, which is
    // 87.50 %.
    return "VQ824T at " + ShortDecimalText(cpu_mhz) + " MHz for " +
           ShortDecimalText(nominal_rate_bd) +
           " Bd: BTR=" + engine::HexFormat(engine::codecs::EncodeVq824tBtr(timing), 4) + " (SJW " +
           std::to_string(timing.sjw_tq) + "), rate " + ShortDecimalText(figures.rate_bd) +
           " Bd, sample point " +
           engine::DecimalText(engine::NodeFiguresOf(engine::kVq824tLimits,
                                                     engine::ClockHzOf(cpu_mhz),
                                                     engine::ToQuantaTiming(timing))
                                   .sample_point_percent,
                               2) +
           " %\n";
}

// The line under the VQ824T's when its own setting cannot serve the bus, whatever the host: its
// margin at or below 0 ("  the VQ824T's setting itself is 2.40 % off, a margin of -1.97 %: no
// host can make this bus work"), or a recommendation below the reference node (`shortfall`, the
// words of ReferenceShortfallText); else empty.
std::string OwnStateLine(const engine::BitTimingFigures& figures,
                         const std::optional<std::string>& shortfall) {
    // A margin of exactly 0 counts as none left. The rate error is dereferenced without a test, so
    // it must exist whenever the margin does.
    if (figures.margin_percent && *figures.margin_percent <= 0.0) {
        return "  the VQ824T's setting itself is " +
               FixedDecimalText(std::abs(*figures.rate_error_percent), 2) + " % off, a margin of " +
               FixedDecimalText(*figures.margin_percent, 2) +
               " %: no host can make this bus work\n";
    }
    // Reached only when the margin is absent or above 0: the graver statement wins, and at most
    // one line is written.
    if (shortfall) {
        return "  the VQ824T's setting itself is not for a typical bus: " + *shortfall + '\n';
    }
    return "";
}

// Brings a clock in MHz and a bit timing into the form that the matching takes: whole Hz and whole
// quanta.
engine::Vq824tSetting SettingOf(double cpu_mhz, const engine::BitTiming& timing) {
    return {engine::ClockHzOf(cpu_mhz), engine::ToQuantaTiming(timing)};
}

// Writes a record per host after the VQ824T's side (with `nodeDelayNs`, its bus length between
// them); warnings of the csv and json records go to
// `err`.
int WriteMatches(const std::vector<HostSpec>& specs, const Vq824tSide& vq824t, double t_prop_ns,
                 std::optional<double> nodeDelayNs, HostForms shown, Format format, Output& out,
                 Output& err) {
    // The engine takes the delay in whole picoseconds: 137.5 ns becomes 137500. Rounding avoids
    // losing one to a product that falls just below the whole number.
    const auto prop_delay_ps = static_cast<std::int64_t>(std::llround(t_prop_ns * 1000));
    std::string text;
    std::string warnings;
    // The order of the kinds is the order of the fields. Both arrays are locals of the whole
    // function because the writer is given only a span over them.
    const RecordKind* const withBusLength[] = {vq824t.kind, &kBusLengthRecord, &kHostRecord};
    const RecordKind* const alone[] = {vq824t.kind, &kHostRecord};
    // For text the writer is built as CSV but never used.
    RecordWriter writer(format == Format::Json ? RecordSyntax::Json : RecordSyntax::Csv,
                        nodeDelayNs ? std::span<const RecordKind* const>(withBusLength) : alone);
    if (format == Format::Csv) {
        text = writer.CsvHeader() + '\n';
    } else if (format == Format::Json) {
        text = "[\n";
    } else {
        text = vq824t.textLine;
    }
    // All matches are made before any is written. A host that is refused therefore leaves the
    // output empty, and the vector no longer grows, so the views that records take into its
    // elements stay valid.
    std::vector<engine::HostMatch> matches;
    try {
        for (const HostSpec& spec : specs) {
            matches.push_back(engine::MatchHost(*spec.controller, spec.clock_hz, vq824t.setting,
                                                vq824t.nominal_rate_bd, prop_delay_ps));
        }
    } catch (const InvalidArgument& invalid) {
        // A clock or a delay beyond what a bus takes (engine/analysis/bus.h), said of the option.
        throw InvalidArgument("--host: " + std::string(invalid.what()));
    }
    bool first = true;
    for (const engine::HostMatch& match : matches) {
        if (format == Format::Text) {
            AppendHostText(text, match, shown);
            continue;
        }
        for (const std::string& warning : match.warnings) {
            // Gathered here and written after the document, to the other stream, so that the CSV
            // or JSON stays readable by a program.
            warnings += "warning: " + warning + '\n';
        }
        // Each host starts from a copy of the VQ824T's record, so its fields repeat in every row
        // and nothing of the previous host remains.
        Record record = vq824t.record;
        FillHostRecord(record, match);
        const bool json = format == Format::Json;
        // JSON separates the records with commas set before all but the first; CSV ends each with
        // a line end.
        text.append(json && !first ? ",\n" : "").append(writer.Of(record)) += json ? "" : "\n";
        first = false;
    }
    text += format == Format::Json ? "\n]\n" : "";
    out.Write(text);
    err.Write(warnings);
    // Warnings do not change the status: a poor match is still an answer.
    return kStatusOk;
}

} // namespace

int RunHost(const HostRun& run, Format format, Output& out, Output& err) {
    // Read before the setting is chosen, so a mistake in the host options is reported even when
    // the VQ824T has no usable setting.
    const std::vector<HostSpec> specs = ReadHosts(run.hosts);
    engine::Choice records;
    engine::Choose({run.cpu_mhz, run.baud_bd}, run.options.choice, records);
    if (!records.recommended) {
        // As "Baudrate unreachable": an answer, status 0; in words where the text goes, else
        // beside the empty document.
        const std::string message = "no usable VQ824T setting for " +
                                    ShortDecimalText(run.baud_bd) + " Bd at " +
                                    ShortDecimalText(run.cpu_mhz) + " MHz: no host to match\n";
        // JSON still gets a valid empty array, while CSV gets nothing at all, not even its header.
        out.Write(format == Format::Text ? message : format == Format::Json ? "[]\n" : "");
        err.Write(format == Format::Text ? "" : message);
        return kStatusOk;
    }
    // `recommended` is an index into `shown`, and this reference points into `records`, which must
    // stay unchanged while it is in use.
    const engine::ProposalDetails& recommended = records.shown[*records.recommended];
    Vq824tSide vq824t{
        .setting = SettingOf(run.cpu_mhz, recommended.timing),
        .nominal_rate_bd = static_cast<std::int64_t>(std::llround(run.baud_bd)),
        .textLine = Vq824tLine(run.cpu_mhz, run.baud_bd, recommended.timing, recommended.figures),
        .kind = &kProposalRecord,
        .record = {},
    };
    // This remark and the next one go only into the text lines; CSV and JSON never write
    // `textLine`.
    if (records.belowMinMargin) {
        vq824t.textLine += "  (its margin is below --min-margin: no setting has that margin)\n";
    }
    vq824t.textLine += OwnStateLine(
        recommended.figures,
        records.belowReference
            ? std::optional(engine::ReferenceShortfallText(recommended, records.oscillatorPpm,
                                                           engine::TextSurface::CommandLine))
            : std::nullopt);
    // Filled last from the same index as the timing above, so the record and the setting to match
    // describe one proposal.
    FillProposalRecord(vq824t.record, records, *records.recommended, run.options.nodeDelayNs);
    return WriteMatches(specs, vq824t, run.options.choice.t_prop_ns, run.options.nodeDelayNs,
                        run.shown, format, out, err);
}

int RunHostForPair(const HostList& hosts, std::string_view cpuText, std::string_view baudText,
                   bool asTyped, const RecordOptions& options, HostForms shown, Format format,
                   Output& out, Output& err) {
    PairOutcome outcome;
    // Both fields are read before either is tested, so a pair with two faults gets both messages.
    const std::optional<double> cpu = ReadInput(engine::kCpuFreqField, cpuText, asTyped, outcome);
    const std::optional<double> baud =
        ReadInput(engine::kBaudrateField, baudText, asTyped, outcome);
    if (!cpu || !baud) {
        std::string complaints;
        AppendComplaints(complaints, outcome, "");
        // Needs at least one complaint: on an empty string pop_back is undefined. It relies on
        // ReadInput recording one for each value it does not return.
        complaints.pop_back(); // the last line's end is the message's
        throw InvalidArgument(complaints);
    }
    return RunHost({hosts, *cpu, *baud, options, shown}, format, out, err);
}

int RunHostDecode(const HostList& hosts, const DecodeRequest& request, HostForms shown,
                  Format format, Output& out, Output& err) {
    // As in RunHost, the hosts come first, so a bad host is thrown before the register is looked
    // at.
    const std::vector<HostSpec> specs = ReadHosts(hosts);
    const std::optional<DecodedRegister> decoded = DecodeRegister(request, err);
    if (!decoded) {
        // DecodeRegister has already written its messages, so only the status is left to give.
        return kStatusRejected;
    }
    // Without a wanted rate the register's own rate, rounded to whole Bd, stands in for the bus's:
    // a real rate of 83333.33 Bd gives 83333.
    const double nominal = request.wantedRateBd.value_or(std::round(decoded->figures.rate_bd));
    // Like the clock test in ReadHostSpec, this form also refuses a NaN, and it has to come before
    // the cast to an integer below.
    if (!(nominal >= 1 && nominal <= static_cast<double>(engine::kBusNominalRateBdMax))) {
        throw InvalidArgument("--host: the register's real rate of " +
                              ShortDecimalText(decoded->figures.rate_bd) +
                              " Bd is no rate of a CAN bus (1 to 1000000 Bd): give the bus's rate "
                              "with --baud");
    }
    const double cpu_mhz = decoded->timing.clock_mhz;
    Vq824tSide vq824t{
        .setting = SettingOf(cpu_mhz, decoded->timing),
        .nominal_rate_bd = static_cast<std::int64_t>(nominal),
        .textLine = Vq824tLine(cpu_mhz, nominal, decoded->timing, decoded->figures),
        .kind = &kDecodeRecord,
        .record = DecodedRecord(*decoded),
    };
    // No recommendation was made here, so there is no shortfall to give; only a margin at or below
    // 0 can add a line.
    vq824t.textLine += OwnStateLine(decoded->figures, std::nullopt);
    std::string warnings = RegisterWarnings(*decoded);
    if (format == Format::Text) {
        // In text the warnings about the register stand under its line.
        for (std::size_t start = 0; start < warnings.size();) {
            // Each warning must end with a line end. Without one, find would return npos, `end`
            // would wrap to 0 and the loop would start over without end.
            const std::size_t end = warnings.find('\n', start) + 1;
            vq824t.textLine += "  " + warnings.substr(start, end - start);
            start = end;
        }
        // Emptied so that the warnings just placed in the text are not repeated on `err`.
        warnings.clear();
    }
    // Written before the matching, so the warnings about the register appear even when a host is
    // then refused.
    err.Write(warnings);
    return WriteMatches(specs, vq824t, request.t_prop_ns, request.nodeDelayNs, shown, format, out,
                        err);
}

} // namespace vq::cli
