#include "cli/run_bus.h"

#include "cli/exit_status.h"
#include "engine/bus.h"
#include "engine/ratio.h"
#include "engine/result_texts.h"
#include "files/bus_file.h"
#include "runtime/errors.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>

namespace vq::cli {
namespace {

// Keys in the order they are written, not sorted.
using Json = nlohmann::ordered_json;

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

Json Number(const engine::Ratio& value) {
    return value.ToDouble();
}

Json Number(const std::optional<engine::Ratio>& value) {
    return value ? Number(*value) : Json(nullptr);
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

std::string JsonReport(const engine::Bus& bus, const engine::BusReport& report) {
    Json nodes = Json::array();
    for (std::size_t index = 0; index < bus.nodes.size(); ++index) {
        const engine::BusNode& node = bus.nodes[index];
        const engine::NodeReport& figures = report.nodes[index];
        Json object = {
            {"name", node.name},
            {"controller", std::string(node.controller->name)},
            {"clock_mhz", Number(engine::Ratio(node.clock_hz, 1000000))},
            {"brp", node.timing.brp},
            {"tseg1", node.timing.tseg1_tq},
            {"tseg2", node.timing.tseg2_tq},
            {"sjw", node.timing.sjw_tq},
            {"tq_ns", Number(figures.figures.tq_ns)},
            {"nb", figures.figures.nb_tq},
            {"rate_bd", Number(figures.figures.rate_bd)},
            {"error_ppm", Number(figures.error_ppm)},
            {"sample_point_percent", Number(figures.figures.sample_point_percent)},
            {"round_trip_ns", Number(figures.round_trip_ns)},
            {"prop_seg_tq", figures.prop_seg_tq},
            {"ps1_tq", figures.ps1_tq},
            {"ps2_tq", figures.ps2_tq},
            {"tolerance_percent", Number(figures.tolerance_percent)},
            {"ok", figures.ok},
        };
        if (node.controller == &engine::kVq824tLimits) {
            const std::optional<engine::BestSetting>& best = figures.best;
            object["best_btr"] = best ? Json(engine::HexFormat(best->BTR, 4)) : Json(nullptr);
            object["best_smallest_slack_ppm"] =
                best ? Number(best->smallest_slack_ppm) : Json(nullptr);
            object["gain_ppm"] = best ? Number(best->gain_ppm) : Json(nullptr);
        }
        nodes.push_back(std::move(object));
    }
    Json pairs = Json::array();
    for (const engine::PairReport& pair : report.pairs) {
        pairs.push_back({
            {"a", bus.nodes[pair.a].name},
            {"b", bus.nodes[pair.b].name},
            {"rate_difference_ppm", Number(pair.rate_difference_ppm)},
            {"oscillator_budget_ppm", Number(pair.oscillator_budget_ppm)},
            {"slack_ppm", Number(pair.slack_ppm)},
            {"ok", pair.ok},
        });
    }
    // Json keeps keys sorted unless told otherwise: the document is built in order.
    Json document;
    document["nodes"] = std::move(nodes);
    document["pairs"] = std::move(pairs);
    document["sample_point_spread_points"] = Number(report.sample_point_spread_points);
    document["warnings"] = report.warnings;
    document["failures"] = report.failures;
    document["ok"] = report.ok;
    return document.dump() + '\n';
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
