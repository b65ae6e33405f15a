#include "files/bus_file.h"

#include "engine/codecs/ip_link.h"
#include "engine/codecs/register_codec.h"
#include "engine/controllers/controller_table.h"
#include "engine/search/input_fields.h"
#include "engine/search/result_texts.h"
#include "files/toml_guard.h"
#include "runtime/conversions.h"
#include "runtime/shown_text.h"

#include <nlohmann/json.hpp>
#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <set>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace vq::files {
namespace {

using engine::ControllerLimits;
using engine::QuantaTiming;

std::string Where(const std::string& file, int line, const std::string& key) {
    std::string text = ShownText(file, kQuotedPathCharacters);
    if (line > 0) {
        text.append(":").append(std::to_string(line));
    }
    return text.append(": ").append(ShownText(key));
}

// A text of the file in a message: in quotes, its start only, control bytes escaped.
std::string Shown(std::string_view text) {
    std::string shown = "\"";
    shown.append(ShownText(text)).push_back('"');
    return shown;
}

// The keys of each timing form; a form is chosen by any of its own keys (sjw is shared). The
// register forms are those of the codecs, with the codec that reads them.
struct TimingForm {
    std::string_view name;
    std::vector<std::string_view> keys;
    const engine::codecs::RegisterCodec* codec = nullptr;
};
const std::vector<TimingForm> kForms = [] {
    std::vector<TimingForm> forms;
    for (const engine::codecs::RegisterCodec* codec : engine::RegisterCodecs()) {
        forms.push_back({codec->FormName(), {codec->Keys().begin(), codec->Keys().end()}, codec});
    }
    forms.push_back({"brp", {"brp", "tseg1", "tseg2", "sjw"}});
    forms.push_back({"tq_ns", {"tq_ns", "prop_seg", "phase_seg1", "phase_seg2", "sjw"}});
    forms.push_back({"ip_details_json", {"ip_details_json"}});
    return forms;
}();
// The key of `form` that sets `quantity` (a register form's first register for any).
std::string_view KeyOfQuantity(const TimingForm& form, std::string_view quantity) {
    if (form.name == "brp") {
        return quantity;
    }
    if (form.name == "tq_ns") {
        return quantity == "brp"     ? "tq_ns"
               : quantity == "tseg1" ? "phase_seg1"
               : quantity == "tseg2" ? "phase_seg2"
                                     : "sjw";
    }
    return form.keys.front();
}

// The words after `key` for a breach of `owner`'s limits: the quantity is named unless the key
// names it ("tseg1", "bittiming.tseg1").
std::string BreachWords(std::string_view key, const engine::LimitBreach& breach,
                        std::string_view owner) {
    const bool key_names_it =
        key.ends_with(breach.quantity) && (key.size() == breach.quantity.size() ||
                                           key[key.size() - breach.quantity.size() - 1] == '.');
    return (key_names_it ? engine::LimitRangeText(breach, owner)
                         : engine::LimitBreachText(breach, owner)) +
           ".";
}

// The most characters of toml++'s own words on a fault that a message shows: they may quote a
// key of the file whole.
constexpr std::size_t kLongestParserWords = 160;

constexpr std::int64_t kHzPerMHz = 1000000;

// "must be a number of ns from 0 to 1000000, to whole ps.": the range of a number read to whole
// `step`s of its `unit` (`step_unit`), from `smallest` to `largest` steps, with `whose` range it
// is where it is not the bus file's own (" (the VQ824T's CAN module)").
std::string RangeWords(std::string_view unit, std::int64_t step, std::int64_t smallest,
                       std::int64_t largest, std::string_view step_unit,
                       std::string_view whose = "") {
    const auto units = [&](std::int64_t steps) {
        return engine::TrimmedDecimalText(engine::Ratio(steps, step), 6);
    };
    return "must be a number of " + std::string(unit) +
           (smallest == 1 ? " above 0 up to " : " from " + units(smallest) + " to ") +
           units(largest) + std::string(whose) + ", to whole " + std::string(step_unit) + ".";
}

// The longest time quantum a bus file gives in ns: 1 s.
constexpr std::int64_t kLongestTqNs = 1000000000;

constexpr std::array<std::string_view, 5> kNodeKeys{"name", "controller", "clock_mhz", "ppm",
                                                    "delay_ns"};

// Reads one node's values, each fault naming the file, the line and the key.
class NodeReader {
public:
    NodeReader(const toml::table& table, const std::string& file, int line)
        : table_(table)
        , file_(file)
        , line_(line) {}

    [[noreturn]] void Fail(std::string_view key, const std::string& message) const {
        const toml::node* node = table_.get(key);
        const int line = node != nullptr ? static_cast<int>(node->source().begin.line) : line_;
        throw BusFileError(file_, line, std::string(key), message);
    }

    bool Has(std::string_view key) const { return table_.contains(key); }

    std::string Text(std::string_view key) const {
        const auto value = table_[key].value<std::string>();
        if (!value) {
            Fail(key, "must be a text in quotes.");
        }
        return *value;
    }

    std::int64_t Whole(std::string_view key, std::int64_t smallest, std::int64_t largest) const {
        const auto value = table_[key].value_exact<std::int64_t>();
        if (!value) {
            Fail(key, "must be a whole number.");
        }
        return InRange(key, *value, smallest, largest);
    }

    // A number read to whole `step`s of its unit (MHz to Hz: 1000000), from `smallest` to
    // `largest` steps; `range_words` say what it must be when it is outside.
    std::int64_t Scaled(std::string_view key, std::int64_t step, std::int64_t smallest,
                        std::int64_t largest, const std::string& range_words) const {
        const toml::node& node = *table_.get(key);
        double scaled = 0;
        if (const auto whole = node.value_exact<std::int64_t>()) {
            if (*whole > largest / step || *whole * step < smallest) {
                Fail(key, range_words);
            }
            return *whole * step;
        }
        if (const auto real = node.value_exact<double>()) {
            scaled = std::round(*real * static_cast<double>(step));
        } else {
            Fail(key, "must be a number.");
        }
        if (!(scaled >= static_cast<double>(smallest) && scaled <= static_cast<double>(largest))) {
            Fail(key, range_words);
        }
        return static_cast<std::int64_t>(scaled);
    }

    // A register value: "1C40", "0x1C40" or an integer, at most `largest`.
    int Register(std::string_view key, int largest) const {
        const toml::node& node = *table_.get(key);
        if (const auto whole = node.value_exact<std::int64_t>()) {
            return static_cast<int>(InRange(key, *whole, 0, largest));
        }
        const auto text = node.value<std::string>();
        if (!text) {
            Fail(key, "must be a register value such as \"1C\" or \"0x1C\".");
        }
        const std::optional<std::uint16_t> value = RegisterHexValue(*text);
        if (!value) {
            Fail(key, "must be a register value in hexadecimal such as \"1C\" or \"0x1C\".");
        }
        return static_cast<int>(InRange(key, *value, 0, largest));
    }

private:
    std::int64_t InRange(std::string_view key, std::int64_t value, std::int64_t smallest,
                         std::int64_t largest) const {
        if (value < smallest || value > largest) {
            Fail(key, "must be from " + std::to_string(smallest) + " to " +
                          std::to_string(largest) + ".");
        }
        return value;
    }

    const toml::table& table_;
    const std::string& file_;
    int line_;
};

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

// Refuses what is no regular file before it is opened: opening a named pipe waits for a writer,
// and a device may never end.
void RequireRegularFile(const std::filesystem::path& path, const std::string& file, int line,
                        const std::string& key, const std::string& subject) {
    std::error_code fault;
    const std::filesystem::file_status status = std::filesystem::status(path, fault);
    if (!std::filesystem::exists(status) || std::filesystem::is_regular_file(status)) {
        return;
    }
    const std::string kind = std::filesystem::is_directory(status) ? "a folder"
                             : std::filesystem::is_fifo(status)    ? "a named pipe"
                             : std::filesystem::is_socket(status)  ? "a socket"
                                                                   : "a device";
    throw BusFileError(file, line, key,
                       subject + "is " + kind +
                           ", not a regular file: a window opens regular files only.");
}

// The bytes of the file at `path`; a fault names `file`, `line` and `key`, with `subject` (the
// path as the bus file gives it, in quotes and followed by a blank, or nothing) before the
// system's reason: "cannot be read: No such file or directory.".
std::string ReadWhole(const std::filesystem::path& path, const std::string& file, int line,
                      const std::string& key, const std::string& subject, FileKinds kinds) {
    if (kinds == FileKinds::RegularOnly) {
        RequireRegularFile(path, file, line, key, subject);
    }
    const auto fail = [&](const std::string& why) {
        throw BusFileError(file, line, key, subject + why);
    };
    const auto reason = [] {
        return "cannot be read: " + std::generic_category().message(errno) + ".";
    };
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        fail(reason());
    }
    const struct Closer {
        int descriptor;
        ~Closer() { ::close(descriptor); }
    } closer{descriptor};
    std::string text;
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t size = ::read(descriptor, buffer.data(), buffer.size());
        if (size == 0) {
            return text;
        }
        if (size < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(reason());
        }
        if (text.size() + static_cast<std::size_t>(size) > kLongestBusFileBytes) {
            fail("is longer than " + std::to_string(kLongestBusFileBytes) + " bytes.");
        }
        text.append(buffer.data(), static_cast<std::size_t>(size));
    }
}

// The limits and timing of an `ip -details -json link show` file.
void ReadIpDetails(const std::string& json_text, const std::string& json_name,
                   engine::BusNode& node, BusFile& result) {
    const auto fail = [&](const std::string& key, const std::string& message) -> void {
        throw BusFileError(json_name, 0, key, message);
    };
    const nlohmann::json document = nlohmann::json::parse(json_text, nullptr, false);
    if (document.is_discarded()) {
        fail("(file)", "is not JSON.");
    }
    if (!document.is_array() || document.size() != 1 || !document[0].is_object()) {
        fail("(file)", "must hold one device, as `ip -details -json link show DEVICE` writes.");
    }
    const nlohmann::json& device = document[0];
    const nlohmann::json* data = nullptr;
    if (const auto info = device.find("linkinfo"); info != device.end() && info->is_object() &&
                                                   info->contains("info_kind") &&
                                                   info->at("info_kind") == "can") {
        if (const auto found = info->find("info_data");
            found != info->end() && found->is_object()) {
            data = &*found;
        }
    }
    if (data == nullptr) {
        fail("linkinfo", "is not a CAN device's (info_kind \"can\" with info_data).");
    }
    const auto object = [&](const char* key) -> const nlohmann::json& {
        const auto found = data->find(key);
        if (found == data->end() || !found->is_object()) {
            fail(key, "is missing: the device has no bit timing set, or a fixed bit rate.");
        }
        return *found;
    };
    const auto whole = [&](const nlohmann::json& in, const std::string& path, const char* key,
                           std::int64_t smallest, std::int64_t largest) -> std::int64_t {
        const auto found = in.find(key);
        if (found == in.end() || !found->is_number_integer() ||
            found->get<std::int64_t>() < smallest || found->get<std::int64_t>() > largest) {
            fail(path + key, "must be a whole number from " + std::to_string(smallest) + " to " +
                                 std::to_string(largest) + ".");
        }
        return found->get<std::int64_t>();
    };
    const nlohmann::json& bittiming = object("bittiming");
    const nlohmann::json& limits = object("bittiming_const");
    const auto minMax = [&](const char* key, bool with_min) -> std::pair<int, int> {
        const auto found = limits.find(key);
        if (found == limits.end() || !found->is_object()) {
            fail(std::string("bittiming_const.") + key, "is missing.");
        }
        const std::string path = std::string("bittiming_const.") + key + ".";
        return {with_min ? static_cast<int>(whole(*found, path, "min", 1, 1024)) : 1,
                static_cast<int>(whole(*found, path, "max", 1, 1024))};
    };
    const auto name = limits.find("name");
    if (name == limits.end() || !name->is_string()) {
        fail("bittiming_const.name", "must be the controller's name.");
    }
    const auto [t1min, t1max] = minMax("tseg1", true);
    const auto [t2min, t2max] = minMax("tseg2", true);
    const auto [sjwmin, sjwmax] = minMax("sjw", false);
    const auto [brpmin, brpmax] = minMax("brp", true);
    static_cast<void>(sjwmin);
    const int brp_inc = static_cast<int>(whole(limits, "bittiming_const.", "brp_inc", 1, brpmax));
    // The limits view the name, so both live in one owner that the limits' holders share.
    struct OwnLimits {
        std::string name;
        ControllerLimits limits;
    };
    const auto owner = std::make_shared<OwnLimits>();
    owner->name = name->get<std::string>();
    owner->limits = ControllerLimits{.name = owner->name,
                                     .tseg1_min_tq = t1min,
                                     .tseg1_max_tq = t1max,
                                     .tseg2_min_tq = t2min,
                                     .tseg2_max_tq = t2max,
                                     .sjw_max_tq = sjwmax,
                                     .brp_min = brpmin,
                                     .brp_max = brpmax,
                                     .brp_inc = brp_inc,
                                     .clock_divider = 1};
    result.file_limits.emplace_back(owner, &owner->limits);
    node.controller = result.file_limits.back().get();
    node.clock_hz = whole(*data, "", "clock", 1, engine::kBusClockHzMax);

    const std::string bt = "bittiming.";
    const auto quanta = [&](const char* key, int smallest = 1) {
        return static_cast<int>(whole(bittiming, bt, key, smallest, 1024));
    };
    // The kernel's own split leaves prop_seg 0 for a time segment 1 of one quantum.
    node.timing.tseg1_tq = quanta("prop_seg", 0) + quanta("phase_seg1");
    node.timing.tseg2_tq = quanta("phase_seg2");
    node.timing.sjw_tq = quanta("sjw");
    if (bittiming.contains("brp")) {
        node.timing.brp = quanta("brp");
    } else {
        // Older iproute2 writes no brp: the kernel's own rounding from the quantum in ns.
        const std::int64_t tq_ns = whole(bittiming, bt, "tq", 1, 1000000000);
        node.timing.brp = static_cast<int>(std::min<std::int64_t>(
            engine::codecs::PrescalerOfTqNs(tq_ns, node.clock_hz, brp_inc), 1 << 20));
    }
    if (const auto breach = engine::OutsideLimits(node.timing, *node.controller)) {
        const std::string key = bt + std::string(breach->quantity);
        fail(key, BreachWords(key, *breach, "device"));
    }
}

// The one timing form that `reader`'s table gives, with each of its keys present.
const TimingForm* FormOf(const NodeReader& reader, const std::string& node_name,
                         const std::string& file, int line) {
    const TimingForm* form = nullptr;
    for (const TimingForm& candidate : kForms) {
        const auto own = std::ranges::find_if(
            candidate.keys, [&](std::string_view key) { return key != "sjw" && reader.Has(key); });
        if (own == candidate.keys.end()) {
            continue;
        }
        if (form != nullptr) {
            reader.Fail(*own, "is a second timing form in this node (it has " +
                                  std::string(form->name) + " too); give one.");
        }
        form = &candidate;
    }
    if (form == nullptr) {
        throw BusFileError(file, line, "node",
                           Shown(node_name) + " has no timing: give btr, btr0 and btr1, "
                                              "cnf1 to cnf3, brp to sjw, tq_ns to sjw or "
                                              "ip_details_json.");
    }
    for (const std::string_view key : form->keys) {
        if (!reader.Has(key)) {
            throw BusFileError(file, line, std::string(key),
                               "is missing: " + std::string(form->name) + " needs it.");
        }
    }
    // Only sjw can belong to another form than the one chosen: a register or an ip -details
    // file carries the SJW itself, and a second value beside it would be silently ignored.
    if (reader.Has("sjw") && std::ranges::find(form->keys, "sjw") == form->keys.end()) {
        reader.Fail("sjw", form->name == "ip_details_json"
                               ? "comes from the ip_details_json file; leave it out."
                               : "is set by the " + std::string(form->name) +
                                     " register in this node; leave it out.");
    }
    return form;
}

// The timing of `form` in `reader`'s table into `node`, for its controller and clock.
void ReadTiming(const NodeReader& reader, const TimingForm& form, engine::BusNode& node) {
    const ControllerLimits& controller = *node.controller;
    if (form.codec != nullptr) {
        if (controller.codec != form.codec) {
            reader.Fail(form.keys.front(), "is a register of the " + std::string(form.codec->name) +
                                               ", not of the " + std::string(controller.name) +
                                               ".");
        }
        engine::codecs::RegisterValues registers{.count = form.codec->count};
        for (std::size_t index = 0; index < registers.count; ++index) {
            registers.values[index] = static_cast<std::uint16_t>(
                reader.Register(form.keys[index], form.codec->Largest()));
        }
        try {
            node.timing = form.codec->decode(registers, controller);
        } catch (const engine::codecs::RegisterFault& fault) {
            reader.Fail(form.keys[fault.register_index()], fault.what());
        }
    }
    if (form.name == "brp") {
        node.timing = {static_cast<int>(reader.Whole("brp", 1, 1 << 20)),
                       static_cast<int>(reader.Whole("tseg1", 1, 1 << 10)),
                       static_cast<int>(reader.Whole("tseg2", 1, 1 << 10)),
                       static_cast<int>(reader.Whole("sjw", 1, 1 << 10))};
    } else if (form.name == "tq_ns") {
        const std::int64_t tq_ns = reader.Whole("tq_ns", 1, kLongestTqNs);
        node.timing = {
            static_cast<int>(std::min<std::int64_t>(
                engine::codecs::PrescalerOfTqNs(
                    tq_ns, engine::CanClockHzOf(controller, node.clock_hz), controller.brp_inc),
                1 << 20)),
            static_cast<int>(reader.Whole("prop_seg", 0, 1 << 10) +
                             reader.Whole("phase_seg1", 1, 1 << 10)),
            static_cast<int>(reader.Whole("phase_seg2", 1, 1 << 10)),
            static_cast<int>(reader.Whole("sjw", 1, 1 << 10))};
    }
    if (const auto breach = engine::OutsideLimits(node.timing, controller)) {
        const std::string_view key = KeyOfQuantity(form, breach->quantity);
        reader.Fail(key, BreachWords(key, *breach, controller.name));
    }
}

engine::BusNode ReadNode(const toml::table& table, int line, const std::string& file,
                         const std::filesystem::path& base_folder, FileKinds kinds, BusFile& result,
                         std::string_view& read_form) {
    const NodeReader reader(table, file, line);
    for (const auto& [key, value] : table) {
        const std::string_view name = key.str();
        const bool known = std::ranges::find(kNodeKeys, name) != kNodeKeys.end() ||
                           std::ranges::any_of(kForms, [&](const TimingForm& form) {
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
    if (reader.Has("ppm")) {
        node.ppm = reader.Whole("ppm", 0, engine::kBusPpmMax);
    }
    if (reader.Has("delay_ns")) {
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
    node.clock_hz = reader.Scaled("clock_mhz", kHzPerMHz, 1, HighestClockHz(*node.controller),
                                  ClockRangeWords(*node.controller));
    ReadTiming(reader, *form, node);
    return node;
}

} // namespace

BusFileError::BusFileError(std::string file, int line, std::string key, const std::string& message)
    : InvalidArgument(Where(file, line, key) + ": " + message)
    , file_(std::move(file))
    , line_(line)
    , key_(std::move(key))
    , message_(message) {}

BusFile ReadBusToml(std::string_view toml_text, const std::string& file_name,
                    const std::filesystem::path& base_folder, FileKinds kinds) {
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
    if (nodes == nullptr) {
        if (root.contains("node")) {
            top.Fail("node", "must be an array of tables, written [[node]].");
        }
        return result;
    }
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

std::int64_t HighestClockHz(const engine::ControllerLimits& controller) {
    return &controller == &engine::kVq824tLimits
               ? static_cast<std::int64_t>(engine::kCpuFreqField.upperBound) * kHzPerMHz
               : engine::kBusClockHzMax;
}

std::string ClockRangeWords(const engine::ControllerLimits& controller) {
    std::string words =
        RangeWords("MHz", kHzPerMHz, 1, HighestClockHz(controller), "Hz",
                   &controller == &engine::kVq824tLimits ? " (the VQ824T's CAN module)" : "");
    words.pop_back();
    return words + " (such as 16 or 7.3728).";
}

std::string_view RegisterFormOf(const engine::ControllerLimits& controller) {
    return controller.codec != nullptr ? controller.codec->FormName() : "brp";
}

std::string_view ReadTimingText(std::string_view text, engine::BusNode& node) {
    constexpr std::string_view kBlanks = " \t\r\n";
    constexpr std::array<std::string_view, 6> kRegisterKeys{"btr",  "btr0", "btr1",
                                                            "cnf1", "cnf2", "cnf3"};
    const auto fail = [](std::string_view key, const std::string& message) {
        throw BusFileError("", 0, std::string(key), message);
    };
    toml::table table;
    for (std::size_t at = text.find_first_not_of(kBlanks); at != std::string_view::npos;
         at = text.find_first_not_of(kBlanks, at)) {
        const std::size_t end = std::min(text.find_first_of(kBlanks, at), text.size());
        const std::string_view word = text.substr(at, end - at);
        at = end;
        const std::size_t equals = word.find('=');
        const std::string_view key = word.substr(0, equals);
        if (equals == std::string_view::npos || equals == 0) {
            fail(key, "is not of the form key=value (such as btr=1C40).");
        }
        const bool known = std::ranges::any_of(kTimingFormNames, [&](std::string_view name) {
            const auto& keys = std::ranges::find(kForms, name, &TimingForm::name)->keys;
            return std::ranges::find(keys, key) != keys.end();
        });
        if (!known) {
            fail(key, "is not a key of a timing (btr, btr0, btr1, cnf1 to cnf3, brp, tseg1, "
                      "tseg2, sjw, tq_ns, prop_seg, phase_seg1, phase_seg2).");
        }
        if (table.contains(key)) {
            fail(key, "is given twice.");
        }
        const std::string_view value = word.substr(equals + 1);
        std::int64_t whole = 0;
        const auto [end_of_number, fault] =
            std::from_chars(value.data(), value.data() + value.size(), whole);
        if (std::ranges::find(kRegisterKeys, key) == kRegisterKeys.end() && fault == std::errc() &&
            end_of_number == value.data() + value.size()) {
            table.insert(key, whole);
        } else {
            table.insert(key, std::string(value));
        }
    }
    if (table.empty()) {
        fail("timing", "is empty: give btr, btr0 and btr1, cnf1 to cnf3, brp to sjw or tq_ns to "
                       "sjw.");
    }
    const NodeReader reader(table, "", 0);
    const TimingForm* form = FormOf(reader, node.name, "", 0);
    ReadTiming(reader, *form, node);
    return form->name;
}

TimingFields TimingFieldsOf(const engine::BusNode& node, std::string_view form) {
    const engine::QuantaTiming& timing = node.timing;
    if (const engine::codecs::RegisterCodec* codec = node.controller->codec;
        codec != nullptr && form == codec->FormName()) {
        const engine::codecs::RegisterValues registers = codec->encode(timing, *node.controller);
        TimingFields fields{codec->FormName(), true, {}};
        for (std::size_t index = 0; index < codec->count; ++index) {
            fields.fields.emplace_back(
                codec->keys[index],
                engine::HexFormat(registers.values[index],
                                  static_cast<std::int16_t>(codec->hex_digits)));
        }
        return fields;
    }
    const std::optional<std::int64_t> tq_ns = engine::codecs::KernelTqNsOf(
        timing.brp, engine::CanClockHzOf(*node.controller, node.clock_hz));
    if (form == "tq_ns" && tq_ns && *tq_ns >= 1 && *tq_ns <= kLongestTqNs) {
        return {"tq_ns",
                false,
                {{"tq_ns", std::to_string(*tq_ns)},
                 {"prop_seg", std::to_string(engine::KernelPropSegTq(timing.tseg1_tq))},
                 {"phase_seg1", std::to_string(engine::KernelPhaseSeg1Tq(timing.tseg1_tq))},
                 {"phase_seg2", std::to_string(timing.tseg2_tq)},
                 {"sjw", std::to_string(timing.sjw_tq)}}};
    }
    return {"brp",
            false,
            {{"brp", std::to_string(timing.brp)},
             {"tseg1", std::to_string(timing.tseg1_tq)},
             {"tseg2", std::to_string(timing.tseg2_tq)},
             {"sjw", std::to_string(timing.sjw_tq)}}};
}

std::string TimingText(const engine::BusNode& node, std::string_view form) {
    std::string text;
    for (const auto& [key, value] : TimingFieldsOf(node, form).fields) {
        text.append(text.empty() ? "" : " ").append(key).append("=").append(value);
    }
    return text;
}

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
        text += "ppm = " + std::to_string(node.ppm) + "\ndelay_ns = " +
                engine::TrimmedDecimalText(engine::Ratio(node.delay_ps, 1000), 3) + "\n";
    }
    return text;
}

const ControllerLimits* TableRowFor(const engine::BusNode& node) {
    const ControllerLimits* row = engine::FindController(node.controller->name);
    return row != nullptr && !engine::OutsideLimits(node.timing, *row) ? row : nullptr;
}

engine::BusNode WithTableController(engine::BusNode node, const std::string& shown_as) {
    const auto rows = engine::ControllerRows();
    if (std::ranges::find(rows, node.controller) != rows.end()) {
        return node;
    }
    const ControllerLimits* row = engine::FindController(node.controller->name);
    if (row == nullptr) {
        throw BusFileError(shown_as, 0, "bittiming_const.name",
                           Shown(node.controller->name) +
                               " is not a controller this program knows (see --controllers).");
    }
    node.controller = row;
    if (const auto breach = engine::OutsideLimits(node.timing, *row)) {
        const std::string key = "bittiming." + std::string(breach->quantity);
        throw BusFileError(shown_as, 0, key, BreachWords(key, *breach, row->name));
    }
    return node;
}

IpDetailsNode ReadIpDetailsNode(std::string_view json_text, const std::string& shown_as) {
    if (json_text.size() > kLongestBusFileBytes) {
        throw BusFileError(shown_as, 0, "(file)",
                           "is longer than " + std::to_string(kLongestBusFileBytes) + " bytes.");
    }
    BusFile limits;
    IpDetailsNode read;
    ReadIpDetails(std::string(json_text), shown_as, read.node, limits);
    const nlohmann::json document = nlohmann::json::parse(json_text, nullptr, false);
    const auto ifname = document[0].find("ifname");
    read.node.name = ifname != document[0].end() && ifname->is_string() ? ifname->get<std::string>()
                                                                        : std::string("host");
    if (const ControllerLimits* row = TableRowFor(read.node)) {
        read.node.controller = row;
    } else {
        read.file_limits = std::move(limits.file_limits.back());
    }
    return read;
}

IpDetailsNode ReadIpDetailsFile(const std::filesystem::path& path, FileKinds kinds) {
    return ReadIpDetailsNode(ReadWhole(path, path.string(), 0, "(file)", "", kinds), path.string());
}

} // namespace vq::files
