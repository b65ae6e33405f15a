#include "cli/run_bus.h"

#include "cli/exit_status.h"
#include "engine/bus.h"
#include "engine/bus_texts.h"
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
                       engine::TrimmedDecimalText(engine::Ratio(bus.length_mm, 1000), 3) + " m\n";
    text += "Nodes:\n";
    for (std::size_t index = 0; index < bus.nodes.size(); ++index) {
        text += "  " + engine::NodeTimingText(bus.nodes[index]) + "\n    " +
                engine::NodeFiguresText(report.nodes[index]) + "\n";
        if (const std::optional<engine::BestSetting>& best = report.nodes[index].best) {
            text += "    " + engine::BestSettingText(*best) + "\n";
        }
    }
    text += "Pairs, smallest slack first:\n";
    for (const engine::PairReport& pair : report.pairs) {
        text += "  " + engine::PairText(bus, pair) + "\n";
    }
    text += engine::SpreadText(report) + "\n";
    for (const std::string& warning : report.warnings) {
        text += "warning: " + warning + '\n';
    }
    for (const std::string& failure : report.failures) {
        text += "failure: " + failure + '\n';
    }
    text += engine::VerdictText(report) + "\n";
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
