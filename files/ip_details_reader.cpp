#include "files/ip_details_reader.h"

#include "engine/codecs/ip_link.h"
#include "engine/controllers/controller_table.h"
#include "files/bus_file_words.h"
#include "files/file_bytes.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace vq::files {

using engine::ControllerLimits;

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

namespace {

// The table's row for a node of an ip -details file: the row of its kernel name with the file's
// limits, else the one its name alone finds.
const ControllerLimits* RowNamedBy(const engine::BusNode& node) {
    const ControllerLimits* row = engine::FindController(node.controller->name, *node.controller);
    return row != nullptr ? row : engine::FindController(node.controller->name);
}

} // namespace

const ControllerLimits* TableRowFor(const engine::BusNode& node) {
    const ControllerLimits* row = RowNamedBy(node);
    return row != nullptr && !engine::OutsideLimits(node.timing, *row) ? row : nullptr;
}

engine::BusNode WithTableController(engine::BusNode node, const std::string& shown_as) {
    const auto rows = engine::ControllerRows();
    if (std::ranges::find(rows, node.controller) != rows.end()) {
        return node;
    }
    const ControllerLimits* row = RowNamedBy(node);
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
    // ip -details knows neither the node's oscillator nor its transceiver.
    read.node.ppm_given = false;
    read.node.delay_given = false;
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
