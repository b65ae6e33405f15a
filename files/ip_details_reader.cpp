#include "files/ip_details_reader.h"

#include "engine/codecs/ip_link.h"
#include "engine/controllers/controller_table.h"
#include "files/bus_file_words.h"
#include "files/file_bytes.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace vq::files {

using engine::ControllerLimits;

namespace {

// The largest prescaler an ip -details file may give, in its limits and its timing: twice the
// largest that a Linux driver publishes (kvaser_usb_kcan's 8192), so that a match over the
// widest limits a file may give (every segment up to 1024 quanta) takes about a second.
constexpr int kLargestDevicePrescaler = 16384;
// The largest time segment an ip -details file may give, in quanta.
constexpr int kLargestDeviceSegmentTq = 1024;

[[noreturn]] void Fail(const std::string& json_name, const std::string& key,
                       const std::string& message) {
    throw BusFileError(json_name, 0, key, message);
}

// The value of `key` in `in` (`path` before it in messages), a whole number from `smallest` to
// `largest`.
std::int64_t Whole(const nlohmann::json& in, const std::string& json_name, const std::string& path,
                   const char* key, std::int64_t smallest, std::int64_t largest) {
    const auto found = in.find(key);
    if (found == in.end() || !found->is_number_integer() || found->get<std::int64_t>() < smallest ||
        found->get<std::int64_t>() > largest) {
        Fail(json_name, path + key,
             "must be a whole number from " + std::to_string(smallest) + " to " +
                 std::to_string(largest) + ".");
    }
    return found->get<std::int64_t>();
}

// The info_data of the one CAN device in `document`.
const nlohmann::json& CanInfoData(const nlohmann::json& document, const std::string& json_name) {
    if (document.is_discarded()) {
        Fail(json_name, "(file)", "is not JSON.");
    }
    if (!document.is_array() || document.size() != 1 || !document[0].is_object()) {
        Fail(json_name, "(file)",
             "must hold one device, as `ip -details -json link show DEVICE` writes.");
    }
    const nlohmann::json& device = document[0];
    if (const auto info = device.find("linkinfo"); info != device.end() && info->is_object() &&
                                                   info->contains("info_kind") &&
                                                   info->at("info_kind") == "can") {
        if (const auto found = info->find("info_data");
            found != info->end() && found->is_object()) {
            return *found;
        }
    }
    Fail(json_name, "linkinfo", "is not a CAN device's (info_kind \"can\" with info_data).");
}

// The object `key` of `data`, which a device with no such object lacks for `why`.
const nlohmann::json& Object(const nlohmann::json& data, const std::string& json_name,
                             const char* key, const char* why) {
    const auto found = data.find(key);
    if (found == data.end() || !found->is_object()) {
        Fail(json_name, key, std::string("is missing: ") + why + ".");
    }
    return *found;
}

// The device's limits (bittiming_const) as its own row named by its kernel name, and its clock.
struct DeviceLimits {
    std::shared_ptr<const ControllerLimits> limits;
    std::int64_t clock_hz = 0;
};

DeviceLimits ReadDeviceLimits(const nlohmann::json& data, const std::string& json_name) {
    const nlohmann::json& limits =
        Object(data, json_name, "bittiming_const",
               "the device's driver reports no limits (a device of fixed bit rates only)");
    const auto minMax = [&](const char* key, bool with_min, int largest) -> std::pair<int, int> {
        const auto found = limits.find(key);
        if (found == limits.end() || !found->is_object()) {
            Fail(json_name, std::string("bittiming_const.") + key, "is missing.");
        }
        const std::string path = std::string("bittiming_const.") + key + ".";
        return {with_min ? static_cast<int>(Whole(*found, json_name, path, "min", 1, largest)) : 1,
                static_cast<int>(Whole(*found, json_name, path, "max", 1, largest))};
    };
    const auto name = limits.find("name");
    if (name == limits.end() || !name->is_string()) {
        Fail(json_name, "bittiming_const.name", "must be the controller's name.");
    }
    const auto [t1min, t1max] = minMax("tseg1", true, kLargestDeviceSegmentTq);
    const auto [t2min, t2max] = minMax("tseg2", true, kLargestDeviceSegmentTq);
    const auto [sjwmin, sjwmax] = minMax("sjw", false, kLargestDeviceSegmentTq);
    const auto [brpmin, brpmax] = minMax("brp", true, kLargestDevicePrescaler);
    static_cast<void>(sjwmin);
    const int brp_inc =
        static_cast<int>(Whole(limits, json_name, "bittiming_const.", "brp_inc", 1, brpmax));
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
    if (!data.contains("clock")) {
        Fail(json_name, "clock", "is missing: the device reports no CAN clock.");
    }
    return {{owner, &owner->limits},
            Whole(data, json_name, "", "clock", 1, engine::kBusClockHzMax)};
}

} // namespace

void ReadIpDetails(const std::string& json_text, const std::string& json_name,
                   engine::BusNode& node, BusFile& result) {
    const nlohmann::json document = nlohmann::json::parse(json_text, nullptr, false);
    const nlohmann::json& data = CanInfoData(document, json_name);
    const nlohmann::json& bittiming = Object(
        data, json_name, "bittiming", "the device has no bit timing set, or a fixed bit rate");
    DeviceLimits device = ReadDeviceLimits(data, json_name);
    result.file_limits.push_back(std::move(device.limits));
    node.controller = result.file_limits.back().get();
    node.clock_hz = device.clock_hz;

    const std::string bt = "bittiming.";
    const auto quanta = [&](const char* key, int smallest = 1,
                            int largest = kLargestDeviceSegmentTq) {
        return static_cast<int>(Whole(bittiming, json_name, bt, key, smallest, largest));
    };
    // The kernel's own split leaves prop_seg 0 for a time segment 1 of one quantum.
    node.timing.tseg1_tq = quanta("prop_seg", 0) + quanta("phase_seg1");
    node.timing.tseg2_tq = quanta("phase_seg2");
    node.timing.sjw_tq = quanta("sjw");
    if (bittiming.contains("brp")) {
        node.timing.brp = quanta("brp", 1, kLargestDevicePrescaler);
    } else {
        // Older iproute2 writes no brp: the kernel's own rounding from the quantum in ns.
        const std::int64_t tq_ns = Whole(bittiming, json_name, bt, "tq", 1, 1000000000);
        node.timing.brp = static_cast<int>(std::min<std::int64_t>(
            engine::codecs::PrescalerOfTqNs(tq_ns, node.clock_hz, node.controller->brp_inc),
            1 << 20));
    }
    if (const auto breach = engine::OutsideLimits(node.timing, *node.controller)) {
        const std::string key = bt + std::string(breach->quantity);
        Fail(json_name, key, BreachWords(key, *breach, "device"));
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

namespace {

// Refuses a text longer than a file of it may be, as ReadWhole refuses such a file.
void RequireIpDetailsSize(std::string_view json_text, const std::string& shown_as) {
    if (json_text.size() > kLongestBusFileBytes) {
        throw BusFileError(shown_as, 0, "(file)",
                           "is longer than " + std::to_string(kLongestBusFileBytes) + " bytes.");
    }
}

} // namespace

IpDetailsNode ReadIpDetailsNode(std::string_view json_text, const std::string& shown_as) {
    RequireIpDetailsSize(json_text, shown_as);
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

IpDetailsAdapter ReadIpDetailsAdapter(std::string_view json_text, const std::string& shown_as) {
    RequireIpDetailsSize(json_text, shown_as);
    const nlohmann::json document = nlohmann::json::parse(json_text, nullptr, false);
    DeviceLimits device = ReadDeviceLimits(CanInfoData(document, shown_as), shown_as);
    IpDetailsAdapter adapter;
    adapter.clock_hz = device.clock_hz;
    adapter.controller = engine::FindController(device.limits->name, *device.limits);
    if (adapter.controller == nullptr) {
        adapter.file_limits = std::move(device.limits);
        adapter.controller = adapter.file_limits.get();
    }
    return adapter;
}

IpDetailsAdapter ReadIpDetailsAdapterFile(const std::filesystem::path& path, FileKinds kinds) {
    return ReadIpDetailsAdapter(ReadWhole(path, path.string(), 0, "(file)", "", kinds),
                                path.string());
}

} // namespace vq::files
