#include "cli/run_host.h"

#include "cli/cli_app.h"
#include "cli/shown_text.h"
#include "cli/strict_number.h"
#include "engine/bus.h"
#include "engine/choice.h"
#include "engine/codecs/vq824t_btr.h"
#include "engine/controller_table.h"
#include "engine/host_match.h"
#include "engine/result_texts.h"
#include "runtime/conversions.h"
#include "runtime/errors.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vq::cli {
namespace {

struct HostSpec {
    const engine::ControllerLimits* controller = nullptr;
    std::int64_t clock_hz = 0;
};

HostSpec ReadHostSpec(std::string_view text) {
    const std::size_t at = text.find('@');
    const std::string shown = ShownText(text);
    if (at == std::string_view::npos) {
        throw InvalidArgument("--host: \"" + shown + "\" is not CONTROLLER@CLOCK_MHZ");
    }
    HostSpec spec;
    spec.controller = engine::FindController(text.substr(0, at));
    if (spec.controller == nullptr || spec.controller == &engine::kVq824tLimits) {
        throw InvalidArgument("--host: \"" + shown +
                              "\" names no Linux controller that --controllers lists");
    }
    const std::optional<double> mhz = StrictDecimal(text.substr(at + 1));
    const double hz = mhz ? std::round(*mhz * 1e6) : 0;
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
        specs.push_back(ReadHostSpec(text.substr(0, comma)));
        if (comma == std::string_view::npos) {
            return specs;
        }
        text.remove_prefix(comma + 1);
    }
}

// A figure for the records and the text: the nearest double, written as its shortest text.
std::string Number(const engine::Ratio& value) {
    std::string text;
    AppendShortestDouble(text, value.ToDouble());
    return text;
}

std::string Signed(const engine::Ratio& value, int decimals) {
    const std::string text = engine::DecimalText(value, decimals);
    return text.starts_with('-') ? text : '+' + text;
}

// The host's register bytes for the records; none for a controller without a codec.
std::optional<NamedRegisters> Registers(const engine::HostMatch& match) {
    if (match.sja1000_registers) {
        return NamedRegisters{
            {"BTR0", "BTR1"}, {match.sja1000_registers->BTR0, match.sja1000_registers->BTR1}, 2};
    }
    if (match.mcp251x_registers) {
        return NamedRegisters{{"CNF1", "CNF2", "CNF3"},
                              {match.mcp251x_registers->CNF1, match.mcp251x_registers->CNF2,
                               match.mcp251x_registers->CNF3},
                              3};
    }
    return std::nullopt;
}

// "BTR0=40 BTR1=1C", "CNF1=00 CNF2=B5 CNF3=01", or "" for a controller without a codec.
std::string RegistersText(const engine::HostMatch& match) {
    std::string text;
    if (const std::optional<NamedRegisters> registers = Registers(match)) {
        for (std::size_t index = 0; index < registers->count; ++index) {
            text.append(index == 0 ? "" : " ").append(registers->names[index]) += '=';
            text += engine::HexFormat(registers->values[index], 2);
        }
    }
    return text;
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
    record.oscillator_budget_ppm = match.oscillator_budget_ppm
                                       ? std::optional(match.oscillator_budget_ppm->ToDouble())
                                       : std::nullopt;
    record.ip_link = match.ip_link ? std::optional<std::string_view>(*match.ip_link) : std::nullopt;
    record.registers = Registers(match);
}

void AppendHostText(std::string& text, const engine::HostMatch& match) {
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
    if (match.ip_link) {
        text += "  " + *match.ip_link + '\n';
    }
    if (const std::string registers = RegistersText(match); !registers.empty()) {
        text += "  registers " + registers + '\n';
    }
    for (const std::string& warning : match.warnings) {
        text += "  warning: " + warning + '\n';
    }
}

} // namespace

int RunHost(const HostRun& run, Format format, Output& out, Output& err) {
    std::vector<HostSpec> specs;
    try {
        specs = ReadHostSpecs(run.hosts);
    } catch (const InvalidArgument& invalid) {
        err.Write(std::string(invalid.what()) + '\n');
        return kStatusRejected;
    }
    engine::Choice records;
    engine::Choose({run.cpu_mhz, run.baud_bd}, run.options.choice, records);
    std::string text;
    std::string warnings;
    if (!records.recommended) {
        // As "Baudrate unreachable": an answer, status 0; in words where the text goes, else
        // beside the empty document.
        const std::string message = "no usable VQ824T setting for " +
                                    ShortDecimalText(run.baud_bd) + " Bd at " +
                                    ShortDecimalText(run.cpu_mhz) + " MHz: no host to match\n";
        out.Write(format == Format::Text ? message : format == Format::Json ? "[]\n" : "");
        err.Write(format == Format::Text ? "" : message);
        return kStatusOk;
    }
    const engine::ProposalDetails& vq824t = records.shown[*records.recommended];
    const engine::Vq824tSetting setting{static_cast<std::int64_t>(std::llround(run.cpu_mhz * 1e6)),
                                        {vq824t.timing.prescaler, vq824t.timing.tseg1_tq(),
                                         vq824t.timing.phase_seg2_tq, vq824t.timing.sjw_tq}};
    const auto nominal = static_cast<std::int64_t>(std::llround(run.baud_bd));
    const auto prop_delay_ps =
        static_cast<std::int64_t>(std::llround(run.options.choice.t_prop_ns * 1000));

    RecordWriter writer(format == Format::Json ? RecordSyntax::Json : RecordSyntax::Csv,
                        {&kProposalRecord, &kHostRecord});
    Record record;
    FillProposalRecord(record, records, *records.recommended);
    if (format == Format::Csv) {
        text = writer.CsvHeader() + '\n';
    } else if (format == Format::Json) {
        text = "[\n";
    } else {
        text = "VQ824T at " + ShortDecimalText(run.cpu_mhz) + " MHz for " +
               ShortDecimalText(run.baud_bd) +
               " Bd: BTR=" + engine::HexFormat(engine::codecs::EncodeVq824tBtr(vq824t.timing), 4) +
               " (SJW " + std::to_string(vq824t.timing.sjw_tq) + "), rate " +
               ShortDecimalText(vq824t.figures.rate_bd) + " Bd, sample point " +
               engine::DecimalText(
                   engine::Ratio(static_cast<std::int64_t>(100 * (1 + vq824t.timing.tseg1_tq())),
                                 vq824t.figures.nb_tq),
                   2) +
               " %" +
               (records.belowMinMargin
                    ? "\n  (its margin is below --min-margin: no setting has that margin)"
                    : "") +
               '\n';
    }
    bool first = true;
    for (const HostSpec& spec : specs) {
        const engine::HostMatch match =
            engine::MatchHost(*spec.controller, spec.clock_hz, setting, nominal, prop_delay_ps);
        if (format == Format::Text) {
            AppendHostText(text, match);
            continue;
        }
        for (const std::string& warning : match.warnings) {
            warnings += "warning: " + warning + '\n';
        }
        FillHostRecord(record, match);
        const bool json = format == Format::Json;
        text.append(json && !first ? ",\n" : "").append(writer.Of(record)) += json ? "" : "\n";
        first = false;
    }
    text += format == Format::Json ? "\n]\n" : "";
    out.Write(text);
    err.Write(warnings);
    return kStatusOk;
}

} // namespace vq::cli
