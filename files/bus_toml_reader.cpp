/*
 * Turns TOML text into a bus and stops at the first fault with a BusFileError. ReadBusFile loads
 * the bytes for ReadBusToml, which guards and parses the text, checks the top-level keys and
 * passes each node table to ReadNode. A node gets its controller, clock and timing either from its
 * own keys or from an ip_details_json file. Nodes, timing forms and ip_details paths share one
 * index in the result, so a node has to add one entry to all three.
 */
#include "files/bus_file.h"

#include "engine/controllers/controller_table.h"
#include "files/bus_file_words.h"
#include "files/file_bytes.h"
#include "files/ip_details_reader.h"
#include "files/node_reader.h"
#include "files/timing_forms.h"
#include "files/toml_guard.h"
#include "runtime/shown_text.h"

#include <algorithm>
#include <array>
#include <set>

namespace vq::files {
namespace {

// The most characters of toml++'s own words on a fault that a message shows: they may quote a
// key of the file whole.
constexpr std::size_t kLongestParserWords = 160;

constexpr std::array<std::string_view, 5> kNodeKeys{"name", "controller", "clock_mhz", "ppm",
                                                    "delay_ns"};

// The caller must already have appended this node's empty path to the result, since the
// ip_details_json branch overwrites the last one. The form's name is kept in the result as a view,
// so it has to refer to text that outlives the result.
engine::BusNode ReadNode(const toml::table& table, int line, const std::string& file,
                         const std::filesystem::path& base_folder, FileKinds kinds, BusFile& result,
                         std::string_view& read_form) {
    const NodeReader reader(table, file, line);
    // Unknown keys are refused before any value is read, so a misspelt ppm is reported instead of
    // silently leaving the default in force. Keys of every timing form pass here, whichever form
    // the node uses.
    for (const auto& [key, value] : table) {
        const std::string_view name = key.str();
        const bool known = std::ranges::find(kNodeKeys, name) != kNodeKeys.end() ||
                           std::ranges::any_of(kTimingForms, [&](const TimingForm& form) {
                               return std::ranges::find(form.keys, name) != form.keys.end();
                           });
        if (!known) {
            throw BusFileError(file, static_cast<int>(key.source().begin.line), std::string(name),
                               "is not a key of a node.");
        }
    }
    engine::BusNode node;
    if (!reader.Has("name")) {
        throw BusFileError(file, line, "name", "is missing: every node needs a name.");
    }
    node.name = reader.Text("name");

    const TimingForm* form = FormOf(reader, node.name, file, line);
    read_form = form->name;
    // The flag keeps a written 0 apart from a key left out; delay_given does the same below.
    node.ppm_given = reader.Has("ppm");
    if (node.ppm_given) {
        node.ppm = reader.Whole("ppm", 0, engine::kBusPpmMax);
    }
    node.delay_given = reader.Has("delay_ns");
    if (node.delay_given) {
        node.delay_ps = reader.Scaled("delay_ns", 1000, 0, engine::kBusDelayPsMax,
                                      RangeWords("ns", 1000, 0, engine::kBusDelayPsMax, "ps"));
    }

    if (form->name == "ip_details_json") {
        for (const std::string_view key : {"controller", "clock_mhz"}) {
            if (reader.Has(key)) {
                reader.Fail(key, "comes from the ip_details_json file; leave it out.");
            }
        }
        const std::string relative = reader.Text("ip_details_json");
        // An absolute path in the file replaces base_folder, as the / operator of std::filesystem
        // defines it.
        const std::filesystem::path path = base_folder / relative;
        const int key_line = static_cast<int>(table.get("ip_details_json")->source().begin.line);
        ReadIpDetails(
            ReadWhole(path, file, key_line, "ip_details_json", Shown(relative) + " ", kinds),
            path.string(), node, result);
        result.ip_details_paths.back() = relative;
        return node;
    }

    if (!reader.Has("controller")) {
        throw BusFileError(file, line, "controller", "is missing: node " + Shown(node.name) + ".");
    }
    node.controller = engine::FindController(reader.Text("controller"));
    if (node.controller == nullptr) {
        reader.Fail("controller", "is not a controller this program knows (see --controllers).");
    }
    if (!reader.Has("clock_mhz")) {
        throw BusFileError(file, line, "clock_mhz", "is missing: node " + Shown(node.name) + ".");
    }
    // The upper bound depends on the controller, which is therefore looked up first; 7.3728
    // becomes 7372800 Hz. ReadTiming comes last and receives a node with both set.
    node.clock_hz = reader.Scaled("clock_mhz", kHzPerMHz, 1, HighestClockHz(*node.controller),
                                  ClockRangeWords(*node.controller));
    ReadTiming(reader, *form, node);
    return node;
}

} // namespace

BusFile ReadBusToml(std::string_view toml_text, const std::string& file_name,
                    const std::filesystem::path& base_folder, FileKinds kinds) {
    // Has to run before the parse, as a guard on the text cannot spare memory once the tree is
    // built.
    GuardTomlText(toml_text, file_name);
    toml::table root;
    try {
        root = toml::parse(toml_text, file_name);
    } catch (const toml::parse_error& fault) {
        throw BusFileError(file_name, static_cast<int>(fault.source().begin.line), "(TOML)",
                           "is not TOML: " + ShownText(fault.description(), kLongestParserWords) +
                               ".");
    }
    for (const auto& [key, value] : root) {
        if (key.str() != "bitrate" && key.str() != "length_m" && key.str() != "node") {
            throw BusFileError(file_name, static_cast<int>(key.source().begin.line),
                               std::string(key.str()), "is not a key of a bus file.");
        }
    }
    const NodeReader top(root, file_name, 1);
    BusFile result;
    if (!top.Has("bitrate")) {
        throw BusFileError(file_name, 1, "bitrate", "is missing: the nominal rate in Bd.");
    }
    result.bus.nominal_rate_bd = top.Whole("bitrate", 1, engine::kBusNominalRateBdMax);
    if (top.Has("length_m")) {
        result.bus.length_mm = top.Scaled("length_m", 1000, 0, engine::kBusLengthMmMax,
                                          RangeWords("m", 1000, 0, engine::kBusLengthMmMax, "mm"));
    }
    const toml::array* nodes = root["node"].as_array();
    // A null here means either no such key or a value of another type. Without the key the result
    // is a bus with no nodes; [node] in single brackets makes a table and is refused.
    if (nodes == nullptr) {
        if (root.contains("node")) {
            top.Fail("node", "must be an array of tables, written [[node]].");
        }
        return result;
    }
    // Checked before the loop, so a list that is too long opens no ip_details_json file.
    if (nodes->size() > engine::kBusNodesMax) {
        top.Fail("node", "a bus has at most " + std::to_string(engine::kBusNodesMax) + " nodes.");
    }
    std::set<std::string> names;
    for (const toml::node& entry : *nodes) {
        const int line = static_cast<int>(entry.source().begin.line);
        const toml::table* table = entry.as_table();
        if (table == nullptr) {
            throw BusFileError(file_name, line, "node", "must be a table, written [[node]].");
        }
        std::string_view form;
        result.ip_details_paths.emplace_back();
        engine::BusNode node = ReadNode(*table, line, file_name, base_folder, kinds, result, form);
        // The set takes a copy of the name and reports false for a duplicate. This must precede
        // the move into the bus, after which node.name is unspecified.
        if (!names.insert(node.name).second) {
            NodeReader(*table, file_name, line)
                .Fail("name", Shown(node.name) + " names an earlier node too.");
        }
        result.bus.nodes.push_back(std::move(node));
        result.timing_forms.push_back(form);
    }
    return result;
}

BusFile ReadBusFile(const std::filesystem::path& path, FileKinds kinds) {
    return ReadBusToml(ReadWhole(path, path.string(), 0, "(file)", "", kinds), path.string(),
                       path.parent_path(), kinds);
}

} // namespace vq::files
