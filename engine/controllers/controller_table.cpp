#include "engine/controllers/controller_table.h"

#include "engine/codecs/mcp251x_cnf.h"
#include "engine/codecs/sja1000_btr.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace vq::engine {
namespace {

// Linux rows: a prescaler step of 1 each and the CAN clock given directly. Each is the driver's
// own can_bittiming_const; flexcan and xilinx_can in classic CAN mode.
constexpr ControllerLimits LinuxRow(std::string_view name, int tseg1_min, int tseg1_max,
                                    int tseg2_min, int tseg2_max, int sjw_max, int brp_min,
                                    int brp_max, const codecs::RegisterCodec* codec = nullptr,
                                    DataSheetRules rules = {}) {
    return {.name = name,
            .tseg1_min_tq = tseg1_min,
            .tseg1_max_tq = tseg1_max,
            .tseg2_min_tq = tseg2_min,
            .tseg2_max_tq = tseg2_max,
            .sjw_max_tq = sjw_max,
            .brp_min = brp_min,
            .brp_max = brp_max,
            .brp_inc = 1,
            .clock_divider = 1,
            .codec = codec,
            .rules = rules};
}

constexpr std::array kLinuxRows{
    LinuxRow("sja1000", 1, 16, 1, 8, 4, 1, 64, &codecs::kSja1000BtrCodec),
    // MCP2510/MCP2515 data sheets, "Programming Time Segments": PropSeg + PS1 >= PS2 and
    // PS2 > SJW.
    LinuxRow("mcp251x", 3, 16, 2, 8, 4, 1, 64, &codecs::kMcp251xCnfCodec,
             {.ps2_above_sjw = true, .tseg1_at_least_ps2 = true}),
    LinuxRow("bxcan", 1, 16, 1, 8, 4, 1, 1024),
    LinuxRow("c_can", 2, 16, 1, 8, 4, 1, 1024),
    LinuxRow("flexcan", 4, 16, 2, 8, 4, 1, 256),
    LinuxRow("at91", 4, 16, 2, 8, 4, 2, 128),
    LinuxRow("mscan", 4, 16, 2, 8, 4, 1, 64),
    LinuxRow("ti_hecc", 1, 16, 1, 8, 4, 1, 256),
    LinuxRow("rcar_can", 4, 16, 2, 8, 4, 1, 1024),
    LinuxRow("cc770", 1, 16, 1, 8, 4, 1, 64),
    LinuxRow("xilinx_can", 1, 16, 1, 8, 4, 1, 256),
    LinuxRow("sun4i_can", 1, 16, 1, 8, 4, 1, 64),
    LinuxRow("hi311x", 2, 16, 2, 8, 4, 1, 64),
};

constexpr std::array<const ControllerLimits*, kLinuxRows.size() + 1> kRows = [] {
    std::array<const ControllerLimits*, kLinuxRows.size() + 1> rows{};
    for (std::size_t i = 0; i < kLinuxRows.size(); ++i) {
        rows[i] = &kLinuxRows[i];
    }
    rows.back() = &kVq824tLimits;
    return rows;
}();

struct KernelAlias {
    std::string_view row;
    std::string_view kernel;
};
constexpr std::array kKernelAliases{KernelAlias{"at91", "at91_can"},
                                    KernelAlias{"hi311x", "hi3110"}};

bool SameLetters(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

std::span<const ControllerLimits* const> ControllerRows() {
    return kRows;
}

std::string_view KernelName(const ControllerLimits& controller) {
    for (const KernelAlias& alias : kKernelAliases) {
        if (alias.row == controller.name) {
            return alias.kernel;
        }
    }
    return controller.name;
}

std::span<const codecs::RegisterCodec* const> RegisterCodecs() {
    static const std::vector<const codecs::RegisterCodec*> codecs = [] {
        std::vector<const codecs::RegisterCodec*> found{kVq824tLimits.codec};
        for (const ControllerLimits* row : kRows) {
            if (row->codec != nullptr && std::ranges::find(found, row->codec) == found.end()) {
                found.push_back(row->codec);
            }
        }
        return found;
    }();
    return codecs;
}

const ControllerLimits* FindController(std::string_view name) {
    for (const ControllerLimits* row : kRows) {
        if (SameLetters(row->name, name) || SameLetters(KernelName(*row), name)) {
            return row;
        }
    }
    return nullptr;
}

} // namespace vq::engine
