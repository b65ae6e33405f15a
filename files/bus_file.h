// A bus described in a file, read into the engine's nodes (engine/analysis/bus.h).
//
// The bus file is TOML:
//   bitrate = 500000        # nominal, Bd (required)
//   length_m = 40           # default 0
//   [[node]]
//   name = "gateway"        # required, unique
//   controller = "vq824t"   # a row of engine/controllers/controller_table.h
//   clock_mhz = 16          # the VQ824T: its CPU clock; others: the CAN clock Linux reports
//   btr = "1C40"            # one timing form, see below
//   ppm = 100               # oscillator tolerance; left out: 0, which the check warns of
//   delay_ns = 150          # transceiver loop plus controller; left out: as ppm
// An ip_details_json node has no controller or clock_mhz: its file gives them.
// A node's timing is exactly one of: btr (vq824t); btr0 + btr1 (sja1000, pcan_usb); cnf1 + cnf2 +
// cnf3 (mcp251x); brp + tseg1 + tseg2 + sjw (any); tq_ns + prop_seg + phase_seg1 + phase_seg2 +
// sjw (the prescaler by the kernel's rounding); ip_details_json, the output of
// `ip -details -json link show DEVICE` in a file relative to the bus file, which also gives the
// controller, its limits and its clock. Registers are written "1C40", "0x1C40" or as integers.
// Clocks are read to whole Hz, lengths to whole mm, delays to whole ps; bitrate and ppm are
// whole numbers.
#pragma once

#include "engine/analysis/bus.h"
#include "engine/model/controllers.h"
#include "runtime/errors.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vq::files {

// A fault in a bus file: which file, which line (0 when the format has none to give, as JSON)
// and which key. what() is "FILE:LINE: KEY: message".
class BusFileError : public InvalidArgument {
public:
    BusFileError(std::string file, int line, std::string key, const std::string& message);

    const std::string& file() const noexcept { return file_; }
    int line() const noexcept { return line_; }
    const std::string& key() const noexcept { return key_; }
    // What is wrong with the key's value, without the place: "must be a whole number."
    const std::string& message() const noexcept { return message_; }

private:
    std::string file_;
    int line_;
    std::string key_;
    std::string message_;
};

// A bus read from a file, with the limits that `ip -details` files gave (the nodes point into
// them; each owns its controller's name, and a holder of one keeps it alive past the bus).
struct BusFile {
    engine::Bus bus;
    std::vector<std::shared_ptr<const engine::ControllerLimits>> file_limits;
    // The timing form of each node as the file gives it: its first key ("btr", "btr0", "cnf1",
    // "brp", "tq_ns" or "ip_details_json").
    std::vector<std::string_view> timing_forms;
    // The ip_details_json path of each node as the file gives it (relative to its folder); empty
    // for a node of another form.
    std::vector<std::string> ip_details_paths;
};

// The most bytes a bus file or an ip -details file may hold: four times what a bus of
// kBusNodesMax nodes with names of 32 characters takes (about 250 bytes a node), so that an
// endless input (a named pipe, /dev/zero) ends with a message, and the parsed tree (with
// kMostTomlValues, files/toml_guard.h) stays within a few tens of MB.
inline constexpr std::size_t kLongestBusFileBytes = 1024 * 1024;

// The files a read opens. The command line reads whatever it is given, a named pipe too
// (`--bus /dev/stdin`); a window opens only regular files, whose read never waits on a writer.
enum class FileKinds { Any, RegularOnly };

// The bus in `toml_text`, read from a file named `file_name` (for messages); ip_details_json
// paths are taken relative to `base_folder`. Throws BusFileError.
BusFile ReadBusToml(std::string_view toml_text, const std::string& file_name,
                    const std::filesystem::path& base_folder, FileKinds kinds = FileKinds::Any);

// The bus in the file at `path` (its folder is the base of ip_details_json paths). Throws
// BusFileError, also when the file cannot be read, is longer than kLongestBusFileBytes or, with
// FileKinds::RegularOnly, is no regular file (nor is one of its ip_details_json files).
BusFile ReadBusFile(const std::filesystem::path& path, FileKinds kinds = FileKinds::Any);

// The highest clock in Hz of a node of `controller`: the VQ824T's CAN module takes up to 20 MHz
// (engine::kCpuFreqField), the others up to engine::kBusClockHzMax.
std::int64_t HighestClockHz(const engine::ControllerLimits& controller);

// What a node's clock must be for `controller`, as a bus file's clock_mhz and the bus window's
// clock column say it: "must be a number of MHz above 0 up to 20 (the VQ824T's CAN module), to
// whole Hz (such as 16 or 7.3728)."
std::string ClockRangeWords(const engine::ControllerLimits& controller);

// The timing forms a node's timing may be written in, by their first key.
inline constexpr std::string_view kTimingFormNames[] = {"btr", "btr0", "cnf1", "brp", "tq_ns"};

// The form a node of `controller` is written in unless another is chosen: its register where it
// has a codec ("btr", "btr0", "cnf1"), else "brp".
std::string_view RegisterFormOf(const engine::ControllerLimits& controller);

// Reads a timing typed as the keys of one timing form with their values, separated by blanks:
// "btr=1C40", "btr0=00 btr1=1C", "brp=1 tseg1=13 tseg2=2 sjw=1" (the values as a bus file takes
// them: registers in hexadecimal, the rest whole numbers). Sets `node.timing` for its controller
// and clock and returns the form read. Throws BusFileError naming the key (no file, no line).
std::string_view ReadTimingText(std::string_view text, engine::BusNode& node);

// The keys and values of `node`'s timing in `form`, as ReadTimingText and a bus file take them;
// `form` is "brp" instead where the node's timing has no such form (a register of another
// controller, a time quantum in whole ns that does not give the prescaler back).
struct TimingFields {
    std::string_view form;
    bool registers = false; // values are register texts ("1C40"), not numbers
    std::vector<std::pair<std::string_view, std::string>> fields;
};
TimingFields TimingFieldsOf(const engine::BusNode& node, std::string_view form);

// TimingFieldsOf as one line: "btr0=00 btr1=1C".
std::string TimingText(const engine::BusNode& node, std::string_view form);

// `bus` as a bus file that ReadBusToml reads back into the same bus, each node's timing in the
// form `timing_forms` gives (as TimingFieldsOf settles it). A node with a path in
// `ip_details_paths` is written as `ip_details_json = PATH` instead, its controller, clock and
// timing left to that file. A node's ppm and delay_ns are written only where it was given them.
std::string WriteBusToml(const engine::Bus& bus, const std::vector<std::string_view>& timing_forms,
                         const std::vector<std::string>& ip_details_paths = {});

// The node that `ip -details -json link show DEVICE` output describes, named after its device
// ("can0"), with the controller row of the program's own table that has the device's kernel
// name where that row's limits take its timing (so that it can be written to a bus file by
// name), else with the device's own limits, which `file_limits` holds (none for a table row), as
// a bus file's ip_details_json node has them. Throws BusFileError naming `shown_as`.
struct IpDetailsNode {
    engine::BusNode node;
    std::shared_ptr<const engine::ControllerLimits> file_limits;
};
IpDetailsNode ReadIpDetailsNode(std::string_view json_text, const std::string& shown_as);

// ReadIpDetailsNode of the file at `path`, read as ReadBusFile reads a bus file.
IpDetailsNode ReadIpDetailsFile(const std::filesystem::path& path, FileKinds kinds);

// The adapter that `ip -details -json link show DEVICE` output describes, as a host to match:
// its CAN clock and its controller, the row of the program's table with the device's kernel name
// and limits (engine::FindController(name, limits)), else the device's own limits under its
// kernel name, with no register form, which `file_limits` holds (none for a table row). The
// device's bit timing is not read: an adapter not set up yet has none. Throws BusFileError
// naming `shown_as`, also for a device without clock or bittiming_const.
struct IpDetailsAdapter {
    const engine::ControllerLimits* controller = nullptr;
    std::int64_t clock_hz = 0;
    std::shared_ptr<const engine::ControllerLimits> file_limits;
};
IpDetailsAdapter ReadIpDetailsAdapter(std::string_view json_text, const std::string& shown_as);

// ReadIpDetailsAdapter of the file at `path`, read as ReadBusFile reads a bus file.
IpDetailsAdapter ReadIpDetailsAdapterFile(const std::filesystem::path& path, FileKinds kinds);

// The row of the program's table named as `node`'s controller (of those that share its kernel
// name, the one with the limits `node`'s controller came with, else the first), where its limits
// take `node`'s timing; none otherwise.
const engine::ControllerLimits* TableRowFor(const engine::BusNode& node);

// `node` of a bus file with its controller taken from the program's table by name, as
// TableRowFor chooses the row, where it came with limits of its own (an ip_details_json node).
// Throws BusFileError naming `shown_as` for a controller the table does not have or a timing
// outside that row's limits.
engine::BusNode WithTableController(engine::BusNode node, const std::string& shown_as);

} // namespace vq::files
