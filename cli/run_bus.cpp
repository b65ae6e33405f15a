/*
 * Turns one bus description into one report string and a status. RunBus loads the bus, has the
 * engine check it once and hands bus and report together to JsonReport or TextReport. The two
 * belong together by position: the report's node figures are read at the same index as the bus's
 * nodes, and a pair names its nodes by index, so a writer must get the very bus that was checked.
 * The writers judge nothing themselves; verdicts, findings and their order are taken from the
 * report.
 */
#include "cli/run_bus.h"

#include "cli/exit_status.h"
#include "cli/records/record_writer.h"
#include "cli/records/value_texts.h"
#include "engine/analysis/bus.h"
#include "engine/analysis/reference_node.h"
#include "engine/model/ratio.h"
#include "engine/search/result_texts.h"
#include "engine/words/bus_texts.h"
#include "files/bus_file.h"
#include "runtime/errors.h"
#include "runtime/shown_text.h"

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

// Collects the input piece by piece until a read returns 0, and refuses it as soon as the total
// would pass the limit for a bus file, so an endless input cannot fill the memory.
std::string ReadAll(Input& in) {
    std::string text;
    std::array<char, 65536> buffer;
    while (const std::size_t size = in.Read(buffer)) {
        // The test comes before the append, so the text never holds more than the limit; an input
        // of exactly kLongestBusFileBytes is still accepted.
        if (text.size() + size > files::kLongestBusFileBytes) {
            throw files::BusFileError(kStandardInputName, 0, "(file)",
                                      "is longer than " +
                                          std::to_string(files::kLongestBusFileBytes) + " bytes.");
        }
        text.append(buffer.data(), size);
    }
    return text;
}

// A figure that does not exist stays empty instead of becoming 0, which would read as a real
// tolerance, budget or slack.
std::optional<double> Number(const std::optional<engine::Ratio>& value) {
    return value ? std::optional(value->ToDouble()) : std::nullopt;
}

// `findings` as a JSON array of {"kind": ..., "text": ...}.
void AppendJsonFindings(std::string& text, const engine::Bus& bus, const engine::BusReport& report,
                        const std::vector<engine::BusFinding>& findings) {
    text += '[';
    for (std::size_t index = 0; index < findings.size(); ++index) {
        // The comma goes in front of each object but the first, so an empty list gives [] and no
        // comma trails.
        text += index == 0 ? "{\"kind\":" : ",{\"kind\":";
        AppendJsonString(text, engine::FindingKindName(findings[index].kind));
        text += ",\"text\":";
        // The text may carry node names from the bus file, so it goes through the JSON string
        // writer, unlike the fixed keys around it.
        AppendJsonString(text, engine::FindingText(bus, report, findings[index],
                                                   engine::TextSurface::CommandLine));
        text += '}';
    }
    text += ']';
}

// One line: {"nodes":[...],"pairs":[...],"sample_point_spread_points":...,"warnings":[...],
// "failures":[...],"ok":...}, each node and pair with the fields of its record kind.
std::string JsonReport(const engine::Bus& bus, const engine::BusReport& report) {
    // The kinds given to a writer decide which fields it writes. VQ824T nodes get a second kind
    // after the common one, so the objects in "nodes" do not all have the same fields.
    RecordWriter nodeWriter(RecordSyntax::Json, {&kBusNodeRecord});
    RecordWriter vq824tWriter(RecordSyntax::Json, {&kBusNodeRecord, &kBusVq824tRecord});
    RecordWriter pairWriter(RecordSyntax::Json, {&kBusPairRecord});
    std::string text = "{\"nodes\":[";
    for (std::size_t index = 0; index < bus.nodes.size(); ++index) {
        const engine::BusNode& node = bus.nodes[index];
        const engine::NodeReport& figures = report.nodes[index];
        // A fresh record for each node keeps the optional fields of one node from showing up in
        // the next.
        Record record;
        record.name = node.name;
        record.controller = node.controller->name;
        // Hz to MHz: 16000000 Hz becomes 16.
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
        // The budget is derived from the tolerance, so without a tolerance there is none. Dividing
        // by 1e4 turns the rate error from ppm into percent, the unit of the tolerance beside it:
        // 100 ppm is 0.01 %.
        record.reference_budget_ppm =
            figures.tolerance_percent
                ? std::optional(engine::ReferenceBudgetPpm(
                      figures.tolerance_percent->ToDouble(), figures.error_ppm.ToDouble() / 1e4,
                      static_cast<double>(bus.nominal_rate_bd)))
                : std::nullopt;
        record.ok = figures.ok;
        // Compared by address: a node counts as a VQ824T only when it points at kVq824tLimits
        // itself, not at a copy with equal limits.
        const bool vq824t = node.controller == &engine::kVq824tLimits;
        if (const std::optional<engine::BestSetting>& best = figures.best) {
            record.best_btr = RegisterValue{best->BTR};
            record.best_smallest_slack_ppm = Number(best->smallest_slack_ppm);
            record.gain_ppm = Number(best->gain_ppm);
            record.best_is_current = best->current;
        }
        text.append(index == 0 ? "" : ",").append((vq824t ? vq824tWriter : nodeWriter).Of(record));
    }
    text += "],\"pairs\":[";
    for (const engine::PairReport& pair : report.pairs) {
        Record record;
        // Pairs hold indexes, so the names are looked up in the bus, whose node order must not
        // change after the check.
        record.a = bus.nodes[pair.a].name;
        record.b = bus.nodes[pair.b].name;
        record.rate_difference_ppm = pair.rate_difference_ppm.ToDouble();
        record.oscillator_budget_ppm = Number(pair.oscillator_budget_ppm);
        record.slack_ppm = Number(pair.slack_ppm);
        record.ok = pair.ok;
        // The first pair is known by its address, the start of the vector's storage. This needs
        // the loop to go by reference; a copied pair would have another address and get a comma.
        text.append(&pair == report.pairs.data() ? "" : ",").append(pairWriter.Of(record));
    }
    text += "],\"sample_point_spread_points\":";
    AppendJsonNumber(text, report.sample_point_spread_points.ToDouble());
    text += ",\"warnings\":";
    AppendJsonFindings(text, bus, report, report.warnings);
    text += ",\"failures\":";
    AppendJsonFindings(text, bus, report, report.failures);
    text += report.ok ? ",\"ok\":true}\n" : ",\"ok\":false}\n";
    return text;
}

// Bus of 2 nodes at 500000 Bd, 40 m
// Nodes:
//   gateway (VQ824T at 16 MHz): brp 1, tseg1 13, tseg2 2, sjw 2
//     tq 125 ns, 500000 Bd (0 ppm), sample point 87.50 %, round trip 550 ns: prop 5, ps1 8,
//     ps2 2, tolerance 0.4854 %: ok
//     BTR=1C40 is already the best setting for this bus (smallest slack 6150 ppm)
//   ...
// Pairs, smallest slack first:
//   gateway - PC adapter: rate difference 0 ppm, oscillator budget 6250 ppm, slack 6150 ppm: ok
// Sample-point spread: 0.00 points
// The bus passes.
std::string TextReport(const engine::Bus& bus, const engine::BusReport& report) {
    // The length is kept in whole millimetres and shown in metres with up to three decimals: 40000
    // mm is written as 40 m.
    std::string text = "Bus of " + std::to_string(bus.nodes.size()) +
                       (bus.nodes.size() == 1 ? " node at " : " nodes at ") +
                       std::to_string(bus.nominal_rate_bd) + " Bd, " +
                       engine::TrimmedDecimalText(engine::Ratio(bus.length_mm, 1000), 3) + " m\n";
    text += "Nodes:\n";
    for (std::size_t index = 0; index < bus.nodes.size(); ++index) {
        text += "  " + engine::NodeTimingText(bus.nodes[index]) + "\n    " +
                engine::NodeFiguresText(report.nodes[index], engine::TextSurface::CommandLine) +
                "\n";
        // The extra line appears only for nodes whose report holds a best setting.
        if (const std::optional<engine::BestSetting>& best = report.nodes[index].best) {
            text +=
                "    " + engine::BestSettingText(*best, engine::TextSurface::CommandLine) + "\n";
        }
    }
    text += "Pairs, smallest slack first:\n";
    // Nothing is sorted here: the order that the heading promises is the order of report.pairs as
    // CheckBus leaves it.
    for (const engine::PairReport& pair : report.pairs) {
        text += "  " + engine::PairText(bus, pair, engine::TextSurface::CommandLine) + "\n";
    }
    text += engine::SpreadText(report) + "\n";
    // Warnings come before failures and the verdict comes last, so the reasons for a failing bus
    // stand right above it.
    for (const engine::BusFinding& warning : report.warnings) {
        text += "warning: " +
                engine::FindingText(bus, report, warning, engine::TextSurface::CommandLine) + '\n';
    }
    for (const engine::BusFinding& failure : report.failures) {
        text += "failure: " +
                engine::FindingText(bus, report, failure, engine::TextSurface::CommandLine) + '\n';
    }
    text += engine::VerdictText(report) + "\n";
    return text;
}

} // namespace

int RunBus(const std::string& path, Format format, Input& in, Output& out) {
    // Only the exact path "-" means standard input; a file of that name can still be given as
    // "./-".
    files::BusFile file = path == "-" ? files::ReadBusToml(ReadAll(in), kStandardInputName,
                                                           std::filesystem::path("."))
                                      : files::ReadBusFile(path);
    if (format != Format::Json) {
        // The text report quotes each name as messages do, its findings included.
        for (engine::BusNode& node : file.bus.nodes) {
            // The names are replaced before the check, so the report is built from the same names
            // that the text shows. JSON keeps them as read.
            node.name = ShownText(node.name);
        }
    }
    const engine::BusReport report = engine::CheckBus(file.bus);
    // The whole report is built before the only write, so an exception from the check or a writer
    // leaves the output empty.
    out.Write(format == Format::Json ? JsonReport(file.bus, report) : TextReport(file.bus, report));
    // A failing bus is still a complete answer: its report has been written, and only the status
    // differs.
    return report.ok ? kStatusOk : kStatusBusFails;
}

} // namespace vq::cli
