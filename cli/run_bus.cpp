#include "cli/run_bus.h"

#include "cli/cli_app.h"
#include "cli/record_table.h"
#include "engine/bus.h"
#include "engine/ratio.h"
#include "engine/result_texts.h"
#include "files/bus_file.h"
#include "runtime/errors.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace vq::cli {
namespace {

// The name of standard input in messages.
constexpr const char* kStandardInputName = "standard input";

std::string ReadAll(Input& in) {
    std::string text;
    std::array<char, 65536> buffer;
    while (const std::size_t size = in.Read(buffer)) {
        if (text.size() + size > files::kLongestBusFileBytes) {
            throw files::BusFileError(kStandardInputName, 0, "(file)",
                                      "is longer than " +
                                          std::to_string(files::kLongestBusFileBytes) + " bytes.");
        }
        text.append(buffer.data(), size);
    }
    return text;
}

std::optional<double> Number(const std::optional<engine::Ratio>& value) {
    return value ? std::optional(value->ToDouble()) : std::nullopt;
}

// `value` to `decimals` places without trailing zeros: "16", "7.3728", "137.5".
std::string Trimmed(const engine::Ratio& value, int decimals) {
    std::string text = engine::DecimalText(value, decimals);
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    return text;
}

// A whole figure for people: "6250", "-350"; "none" when there is none.
std::string Whole(const std::optional<engine::Ratio>& value) {
    return value ? engine::DecimalText(*value, 0) : "none";
}

// `texts` as a JSON array of strings.
void AppendJsonStrings(std::string& text, const std::vector<std::string>& texts) {
    text += '[';
    for (std::size_t index = 0; index < texts.size(); ++index) {
        text += index == 0 ? "" : ",";
        AppendJsonString(text, texts[index]);
    }
    text += ']';
}

// One line: {"nodes":[...],"pairs":[...],"sample_point_spread_points":...,"warnings":[...],
// "failures":[...],"ok":...}, each node and pair with the fields of its record kind.
std::string JsonReport(const engine::Bus& bus, const engine::BusReport& report) {
    RecordWriter nodeWriter(RecordSyntax::Json, {&kBusNodeRecord});
    RecordWriter vq824tWriter(RecordSyntax::Json, {&kBusNodeRecord, &kBusVq824tRecord});
    RecordWriter pairWriter(RecordSyntax::Json, {&kBusPairRecord});
    std::string text = "{\"nodes\":[";
    for (std::size_t index = 0; index < bus.nodes.size(); ++index) {
        const engine::BusNode& node = bus.nodes[index];
        const engine::NodeReport& figures = report.nodes[index];
        Record record;
        record.name = node.name;
        record.controller = node.controller->name;
        record.clock_mhz = engine::Ratio(node.clock_hz, 1000000).ToDouble();
        record.prescaler = node.timing.brp;
        record.tseg1_tq = node.timing.tseg1_tq;
        record.tseg2_tq = node.timing.tseg2_tq;
        record.sjw_tq = node.timing.sjw_tq;
        record.tq_ns = figures.figures.tq_ns.ToDouble();
        record.nb = figures.figures.nb_tq;
        record.rate_bd = figures.figures.rate_bd.ToDouble();
        record.error_ppm = figures.error_ppm.ToDouble();
        record.sample_point_percent = figures.figures.sample_point_percent.ToDouble();
        record.round_trip_ns = figures.round_trip_ns.ToDouble();
        record.prop_seg_tq = figures.prop_seg_tq;
        record.ps1_tq = figures.ps1_tq;
        record.ps2_tq = figures.ps2_tq;
        record.tolerance_percent = Number(figures.tolerance_percent);
        record.ok = figures.ok;
        const bool vq824t = node.controller == &engine::kVq824tLimits;
        if (const std::optional<engine::BestSetting>& best = figures.best) {
            record.best_btr = RegisterValue{best->BTR};
            record.best_smallest_slack_ppm = Number(best->smallest_slack_ppm);
            record.gain_ppm = Number(best->gain_ppm);
        }
        text.append(index == 0 ? "" : ",").append((vq824t ? vq824tWriter : nodeWriter).Of(record));
    }
    text += "],\"pairs\":[";
    for (const engine::PairReport& pair : report.pairs) {
        Record record;
        record.a = bus.nodes[pair.a].name;
        record.b = bus.nodes[pair.b].name;
        record.rate_difference_ppm = pair.rate_difference_ppm.ToDouble();
        record.oscillator_budget_ppm = Number(pair.oscillator_budget_ppm);
        record.slack_ppm = Number(pair.slack_ppm);
        record.ok = pair.ok;
        text.append(&pair == report.pairs.data() ? "" : ",").append(pairWriter.Of(record));
    }
    text += "],\"sample_point_spread_points\":";
    AppendJsonNumber(text, report.sample_point_spread_points.ToDouble());
    text += ",\"warnings\":";
    AppendJsonStrings(text, report.warnings);
    text += ",\"failures\":";
    AppendJsonStrings(text, report.failures);
    text += report.ok ? ",\"ok\":true}\n" : ",\"ok\":false}\n";
    return text;
}

// Bus of 2 nodes at 500000 Bd, 40 m
// Nodes:
//   gateway (VQ824T at 16 MHz): brp 1, tseg1 13, tseg2 2, sjw 2
//     tq 125 ns, 500000 Bd (0 ppm), sample point 87.50 %, round trip 550 ns: prop 5, ps1 8,
//     ps2 2, tolerance 0.4854 %: ok
//     best setting: BTR=7600, smallest slack 6150 ppm, gain 0 ppm
//   ...
// Pairs, smallest slack first:
//   gateway - PC adapter: rate difference 0 ppm, oscillator budget 6250 ppm, slack 6150 ppm: ok
// Sample-point spread: 0.00 points
// The bus passes.
std::string TextReport(const engine::Bus& bus, const engine::BusReport& report) {
    std::string text = "Bus of " + std::to_string(bus.nodes.size()) +
                       (bus.nodes.size() == 1 ? " node at " : " nodes at ") +
                       std::to_string(bus.nominal_rate_bd) + " Bd, " +
                       Trimmed(engine::Ratio(bus.length_mm, 1000), 3) + " m\n";
    text += "Nodes:\n";
    for (std::size_t index = 0; index < bus.nodes.size(); ++index) {
        const engine::BusNode& node = bus.nodes[index];
        const engine::NodeReport& figures = report.nodes[index];
        text +=
            "  " + node.name + " (" + std::string(node.controller->name) + " at " +
            Trimmed(engine::Ratio(node.clock_hz, 1000000), 6) + " MHz): brp " +
            std::to_string(node.timing.brp) + ", tseg1 " + std::to_string(node.timing.tseg1_tq) +
            ", tseg2 " + std::to_string(node.timing.tseg2_tq) + ", sjw " +
            std::to_string(node.timing.sjw_tq) + "\n    tq " + Trimmed(figures.figures.tq_ns, 3) +
            " ns, " + Trimmed(figures.figures.rate_bd, 3) + " Bd (" +
            engine::DecimalText(figures.error_ppm, 0) + " ppm), sample point " +
            engine::DecimalText(figures.figures.sample_point_percent, 2) + " %, round trip " +
            Trimmed(figures.round_trip_ns, 3) + " ns: prop " + std::to_string(figures.prop_seg_tq) +
            ", ps1 " + std::to_string(figures.ps1_tq) + ", ps2 " + std::to_string(figures.ps2_tq) +
            ", tolerance " +
            (figures.tolerance_percent ? engine::DecimalText(*figures.tolerance_percent, 4) + " %"
                                       : std::string("none")) +
            (figures.ok ? ": ok\n" : ": FAILS\n");
        if (const std::optional<engine::BestSetting>& best = figures.best) {
            text += "    best setting: BTR=" + engine::HexFormat(best->BTR, 4) +
                    ", smallest slack " + Whole(best->smallest_slack_ppm) + " ppm, gain " +
                    Whole(best->gain_ppm) + " ppm\n";
        }
    }
    text += "Pairs, smallest slack first:\n";
    for (const engine::PairReport& pair : report.pairs) {
        text += "  " + bus.nodes[pair.a].name + " - " + bus.nodes[pair.b].name +
                ": rate difference " + engine::DecimalText(pair.rate_difference_ppm, 0) +
                " ppm, oscillator budget " + Whole(pair.oscillator_budget_ppm) + " ppm, slack " +
                Whole(pair.slack_ppm) + (pair.ok ? " ppm: ok\n" : " ppm: FAILS\n");
    }
    text += "Sample-point spread: " + engine::DecimalText(report.sample_point_spread_points, 2) +
            " points\n";
    for (const std::string& warning : report.warnings) {
        text += "warning: " + warning + '\n';
    }
    for (const std::string& failure : report.failures) {
        text += "failure: " + failure + '\n';
    }
    text += report.ok ? "The bus passes.\n" : "The bus fails.\n";
    return text;
}

} // namespace

int RunBus(const std::string& path, Format format, Input& in, Output& out, Output& err) {
    files::BusFile file;
    engine::BusReport report;
    try {
        file = path == "-"
                   ? files::ReadBusToml(ReadAll(in), kStandardInputName, std::filesystem::path("."))
                   : files::ReadBusFile(path);
        report = engine::CheckBus(file.bus);
    } catch (const InvalidArgument& invalid) {
        err.Write(std::string(invalid.what()) + '\n');
        return kStatusRejected;
    }
    out.Write(format == Format::Json ? JsonReport(file.bus, report) : TextReport(file.bus, report));
    return report.ok ? kStatusOk : kStatusBusFails;
}

} // namespace vq::cli
