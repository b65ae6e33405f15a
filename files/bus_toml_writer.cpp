#include "files/bus_file.h"

#include "engine/search/result_texts.h"

namespace vq::files {
namespace {

// `text` as a TOML basic string: in quotes, with quotes, backslashes and control characters
// escaped.
std::string QuotedText(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted.append("\\").push_back(c);
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            quoted.append("\\u00").append(engine::HexFormat(static_cast<unsigned char>(c), 2));
        } else {
            quoted.push_back(c);
        }
    }
    return quoted + "\"";
}

} // namespace

// bitrate = 500000
// length_m = 40
//
// [[node]]
// name = "gateway"
// controller = "VQ824T"
// clock_mhz = 16
// btr = "1C40"
// ppm = 100
// delay_ns = 150
std::string WriteBusToml(const engine::Bus& bus, const std::vector<std::string_view>& timing_forms,
                         const std::vector<std::string>& ip_details_paths) {
    std::string text = "bitrate = " + std::to_string(bus.nominal_rate_bd) + "\nlength_m = " +
                       engine::TrimmedDecimalText(engine::Ratio(bus.length_mm, 1000), 3) + "\n";
    for (std::size_t index = 0; index < bus.nodes.size(); ++index) {
        const engine::BusNode& node = bus.nodes[index];
        text += "\n[[node]]\nname = " + QuotedText(node.name) + "\n";
        if (index < ip_details_paths.size() && !ip_details_paths[index].empty()) {
            text += "ip_details_json = " + QuotedText(ip_details_paths[index]) + "\n";
        } else {
            text += "controller = " + QuotedText(node.controller->name) + "\nclock_mhz = " +
                    engine::TrimmedDecimalText(engine::Ratio(node.clock_hz, 1000000), 6) + "\n";
            const TimingFields timing =
                TimingFieldsOf(node, index < timing_forms.size() ? timing_forms[index] : "brp");
            for (const auto& [key, value] : timing.fields) {
                text.append(key).append(" = ").append(timing.registers ? QuotedText(value) : value);
                text += '\n';
            }
        }
        // A figure the bus was not given stays out, so that reading it back warns again.
        if (node.ppm_given) {
            text += "ppm = " + std::to_string(node.ppm) + "\n";
        }
        if (node.delay_given) {
            text +=
                "delay_ns = " + engine::TrimmedDecimalText(engine::Ratio(node.delay_ps, 1000), 3) +
                "\n";
        }
    }
    return text;
}

} // namespace vq::files
