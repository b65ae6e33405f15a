#include "cli/run_host.h"

#include "cli/exit_status.h"
#include "cli/pair_input.h"
#include "cli/shown_text.h"
#include "cli/strict_number.h"
#include "engine/bus.h"
#include "engine/choice.h"
#include "engine/codecs/vq824t_btr.h"
#include "engine/controller_table.h"
#include "engine/details_texts.h"
#include "engine/host_match.h"
#include "engine/result_texts.h"
#include "runtime/conversions.h"
#include "runtime/errors.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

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

// A figure: the shortest text of the nearest double, in plain digits where they fit ("500000",
// "9708.73786407767").
std::string Number(const engine::Ratio& value) {
    char buffer[32];
    std::to_chars_result written =
        std::to_chars(buffer, buffer + sizeof buffer, value.ToDouble(), std::chars_format::fixed);
    if (written.ec != std::errc()) {
        written = std::to_chars(buffer, buffer + sizeof buffer, value.ToDouble());
    }
    return {buffer, written.ptr};
}

std::string Signed(const engine::Ratio& value, int decimals) {
    const std::string text = engine::DecimalText(value, decimals);
    return text.starts_with('-') ? text : '+' + text;
}

std::string Hex2(int value) {
    return engine::HexFormat(value, 2);
}

std::string RegistersJson(const engine::HostMatch& match) {
    if (match.sja1000_registers) {
        return "{\"BTR0\":\"" + Hex2(match.sja1000_registers->BTR0) + "\",\"BTR1\":\"" +
               Hex2(match.sja1000_registers->BTR1) + "\"}";
    }
    if (match.mcp251x_registers) {
        return "{\"CNF1\":\"" + Hex2(match.mcp251x_registers->CNF1) + "\",\"CNF2\":\"" +
               Hex2(match.mcp251x_registers->CNF2) + "\",\"CNF3\":\"" +
               Hex2(match.mcp251x_registers->CNF3) + "\"}";
    }
    return "null";
}

// The host fields' values in the order of kHostFields; `absent` for a value there is none of,
// `quote` around a text.
std::vector<std::string> HostValues(const engine::HostMatch& match, std::string_view absent,
                                    std::string_view quote) {
    const auto text = [quote](std::string_view value) {
        return std::string(quote).append(value).append(quote);
    };
    const std::string registers = engine::HostRegistersText(match);
    return {
        text(match.host->name),
        Number(engine::Ratio(match.host_clock_hz, 1000000)),
        std::to_string(match.timing.brp),
        std::to_string(match.tq_ns),
        std::to_string(match.prop_seg_tq),
        std::to_string(match.phase_seg1_tq),
        std::to_string(match.phase_seg2_tq),
        std::to_string(match.timing.sjw_tq),
        Number(match.rate_bd),
        Number(match.rate_difference_ppm),
        Number(match.sample_point_percent),
        Number(match.sample_point_difference_points),
        match.oscillator_budget_ppm ? Number(*match.oscillator_budget_ppm) : std::string(absent),
        match.ip_link ? text(*match.ip_link) : std::string(absent),
        quote.empty() ? registers : RegistersJson(match),
    };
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
    if (const std::string registers = engine::HostRegistersText(match); !registers.empty()) {
        text += "  registers " + registers + '\n';
    }
    for (const std::string& warning : match.warnings) {
        text += "  warning: " + warning + '\n';
    }
}

// The VQ824T's side of the matches: its setting, the bus's nominal rate, and how each format
// writes it before the host's fields.
struct Vq824tSide {
    engine::Vq824tSetting setting;
    std::int64_t nominal_rate_bd = 0;
    std::string textLine;  // text: the line before the hosts
    std::string csvHeader; // csv: the record's fields, without the line end
    std::string record;    // csv or json: the record without its line end or closing brace
};

// "VQ824T at 16 MHz for 500000 Bd: BTR=1C40 (SJW 2), rate 500000 Bd, sample point 87.50 %"
std::string Vq824tLine(double cpu_mhz, double nominal_rate_bd, const engine::BitTiming& timing,
                       const engine::BitTimingFigures& figures) {
    return "VQ824T at " + ShortDecimalText(cpu_mhz) + " MHz for " +
           ShortDecimalText(nominal_rate_bd) +
           " Bd: BTR=" + engine::HexFormat(engine::codecs::EncodeVq824tBtr(timing), 4) + " (SJW " +
           std::to_string(timing.sjw_tq) + "), rate " + ShortDecimalText(figures.rate_bd) +
           " Bd, sample point " +
           engine::DecimalText(
               engine::Ratio(static_cast<std::int64_t>(100 * (1 + timing.tseg1_tq())),
                             figures.nb_tq),
               2) +
           " %\n";
}

engine::Vq824tSetting SettingOf(double cpu_mhz, const engine::BitTiming& timing) {
    return {static_cast<std::int64_t>(std::llround(cpu_mhz * 1e6)),
            {timing.prescaler, timing.tseg1_tq(), timing.phase_seg2_tq, timing.sjw_tq}};
}

// Writes a record per host after the VQ824T's side; warnings of the csv and json records go to
// `err`.
int WriteMatches(const std::vector<HostSpec>& specs, const Vq824tSide& vq824t, double t_prop_ns,
                 Format format, Output& out, Output& err) {
    const auto prop_delay_ps = static_cast<std::int64_t>(std::llround(t_prop_ns * 1000));
    std::string text;
    std::string warnings;
    if (format == Format::Csv) {
        text = vq824t.csvHeader;
        for (const RecordField& field : kHostFields) {
            text.append(",").append(field.name);
        }
        text += '\n';
    } else if (format == Format::Json) {
        text = "[\n";
    } else {
        text = vq824t.textLine;
    }
    std::vector<engine::HostMatch> matches;
    try {
        for (const HostSpec& spec : specs) {
            matches.push_back(engine::MatchHost(*spec.controller, spec.clock_hz, vq824t.setting,
                                                vq824t.nominal_rate_bd, prop_delay_ps));
        }
    } catch (const InvalidArgument& invalid) {
        // A clock or a delay beyond what a bus takes (engine/bus.h).
        err.Write("--host: " + std::string(invalid.what()) + '\n');
        return kStatusRejected;
    }
    bool first = true;
    for (const engine::HostMatch& match : matches) {
        if (format == Format::Text) {
            AppendHostText(text, match);
            continue;
        }
        for (const std::string& warning : match.warnings) {
            warnings += "warning: " + warning + '\n';
        }
        const bool json = format == Format::Json;
        const std::vector<std::string> values =
            HostValues(match, json ? "null" : "", json ? "\"" : "");
        text += json ? (first ? "" : ",\n") + vq824t.record : vq824t.record;
        for (std::size_t index = 0; index < values.size(); ++index) {
            text += json ? ",\"" + std::string(kHostFields[index].name) + "\":" : ",";
            text += values[index];
        }
        text += json ? "}" : "\n";
        first = false;
    }
    text += format == Format::Json ? "\n]\n" : "";
    out.Write(text);
    err.Write(warnings);
    return kStatusOk;
}

// The one record that --decode writes in `format` (csv or json), without its frame: the csv line
// without the header and line end, the json object without its array and closing brace.
std::pair<std::string, std::string> DecodedRecord(const DecodedRegister& decoded, Format format) {
    std::string document;
    if (format == Format::Csv) {
        AppendDecodedCsv(document, decoded);
        const std::size_t headerEnd = document.find('\n');
        return {document.substr(0, headerEnd),
                document.substr(headerEnd + 1, document.size() - headerEnd - 2)};
    }
    AppendDecodedJson(document, decoded);
    // "[\n{...}\n]\n"
    return {"", document.substr(2, document.size() - 2 - 4)};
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
    const engine::ProposalDetails& recommended = records.shown[*records.recommended];
    Vq824tSide vq824t{
        .setting = SettingOf(run.cpu_mhz, recommended.timing),
        .nominal_rate_bd = static_cast<std::int64_t>(std::llround(run.baud_bd)),
        .textLine = Vq824tLine(run.cpu_mhz, run.baud_bd, recommended.timing, recommended.figures),
        .csvHeader = RecordCsvHeader(),
        .record =
            format == Format::Text ? "" : RecordFieldsText(format, records, *records.recommended),
    };
    return WriteMatches(specs, vq824t, run.options.choice.t_prop_ns, format, out, err);
}

int RunHostForPair(const std::string& hosts, std::string_view cpuText, std::string_view baudText,
                   bool asTyped, const RecordOptions& options, Format format, Output& out,
                   Output& err) {
    PairOutcome outcome;
    const std::optional<double> cpu = ReadInput(engine::kCpuFreqField, cpuText, asTyped, outcome);
    const std::optional<double> baud =
        ReadInput(engine::kBaudrateField, baudText, asTyped, outcome);
    if (!cpu || !baud) {
        std::string complaints;
        AppendComplaints(complaints, outcome, "");
        err.Write(complaints);
        return kStatusRejected;
    }
    return RunHost({hosts, *cpu, *baud, options}, format, out, err);
}

int RunHostDecode(const std::string& hosts, const DecodeRequest& request, Format format,
                  Output& out, Output& err) {
    std::vector<HostSpec> specs;
    try {
        specs = ReadHostSpecs(hosts);
    } catch (const InvalidArgument& invalid) {
        err.Write(std::string(invalid.what()) + '\n');
        return kStatusRejected;
    }
    const std::optional<DecodedRegister> decoded = DecodeRegister(request, err);
    if (!decoded) {
        return kStatusRejected;
    }
    const double nominal = request.wantedRateBd.value_or(std::round(decoded->figures.rate_bd));
    if (!(nominal >= 1 && nominal <= static_cast<double>(engine::kBusNominalRateBdMax))) {
        err.Write("--host: the register's real rate of " +
                  ShortDecimalText(decoded->figures.rate_bd) +
                  " Bd is no rate of a CAN bus (1 to 1000000 Bd): give the bus's rate with "
                  "--baud\n");
        return kStatusRejected;
    }
    const double cpu_mhz = decoded->timing.clock_mhz;
    Vq824tSide vq824t{
        .setting = SettingOf(cpu_mhz, decoded->timing),
        .nominal_rate_bd = static_cast<std::int64_t>(nominal),
        .textLine = Vq824tLine(cpu_mhz, nominal, decoded->timing, decoded->figures),
        .csvHeader = "",
        .record = "",
    };
    if (format != Format::Text) {
        std::tie(vq824t.csvHeader, vq824t.record) = DecodedRecord(*decoded, format);
    }
    std::string warnings = RegisterWarnings(*decoded);
    if (format == Format::Text) {
        // In text the warnings about the register stand under its line.
        for (std::size_t start = 0; start < warnings.size();) {
            const std::size_t end = warnings.find('\n', start) + 1;
            vq824t.textLine += "  " + warnings.substr(start, end - start);
            start = end;
        }
        warnings.clear();
    }
    err.Write(warnings);
    return WriteMatches(specs, vq824t, request.t_prop_ns, format, out, err);
}

} // namespace vq::cli
