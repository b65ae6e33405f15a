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

#include <charconv>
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

// "BTR0=40 BTR1=1C", "CNF1=00 CNF2=B5 CNF3=01", or "" for a controller without a codec.
std::string RegistersText(const engine::HostMatch& match) {
    if (match.sja1000_registers) {
        return "BTR0=" + Hex2(match.sja1000_registers->BTR0) +
               " BTR1=" + Hex2(match.sja1000_registers->BTR1);
    }
    if (match.mcp251x_registers) {
        return "CNF1=" + Hex2(match.mcp251x_registers->CNF1) +
               " CNF2=" + Hex2(match.mcp251x_registers->CNF2) +
               " CNF3=" + Hex2(match.mcp251x_registers->CNF3);
    }
    return "";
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
    const std::string registers = RegistersText(match);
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
    const engine::Vq824tSetting setting{engine::ClockHzOf(run.cpu_mhz),
                                        engine::ToQuantaTiming(vq824t.timing)};
    const auto nominal = static_cast<std::int64_t>(std::llround(run.baud_bd));
    const auto prop_delay_ps =
        static_cast<std::int64_t>(std::llround(run.options.choice.t_prop_ns * 1000));

    if (format == Format::Csv) {
        text = RecordCsvHeader();
        for (const RecordField& field : kHostFields) {
            text.append(",").append(field.name);
        }
        text += '\n';
    } else if (format == Format::Json) {
        text = "[\n";
    } else {
        text = "VQ824T at " + ShortDecimalText(run.cpu_mhz) + " MHz for " +
               ShortDecimalText(run.baud_bd) +
               " Bd: BTR=" + engine::HexFormat(engine::codecs::EncodeVq824tBtr(vq824t.timing), 4) +
               " (SJW " + std::to_string(vq824t.timing.sjw_tq) + "), rate " +
               ShortDecimalText(vq824t.figures.rate_bd) + " Bd, sample point " +
               engine::DecimalText(engine::NodeFiguresOf(engine::kVq824tLimits,
                                                         setting.cpu_clock_hz, setting.timing)
                                       .sample_point_percent,
                                   2) +
               " %\n";
    }
    const std::string record =
        format == Format::Text ? "" : RecordFieldsText(format, records, *records.recommended);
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
        const bool json = format == Format::Json;
        const std::vector<std::string> values =
            HostValues(match, json ? "null" : "", json ? "\"" : "");
        text += json ? (first ? "" : ",\n") + record : record;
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

} // namespace vq::cli
