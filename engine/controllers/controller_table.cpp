#include "engine/controllers/controller_table.h"

#include "engine/codecs/mcp251x_cnf.h"
#include "engine/codecs/sja1000_btr.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace vq::engine {
namespace {

// Linux rows: the CAN clock given directly and a prescaler step of 1 unless Stepped. Each is the
// nominal (arbitration-phase) can_bittiming_const of the driver as in Linux 6.1, cited beside
// it; a CAN FD controller's data phase does not concern a bus with the VQ824T, which is classic
// CAN only.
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

constexpr ControllerLimits Stepped(ControllerLimits row, int brp_inc) {
    row.brp_inc = brp_inc;
    return row;
}

// Where several rows share a kernel name, the first of them is the one that name alone finds
// (FindController): the classic CAN limits where the driver also has those.
constexpr std::array kLinuxRows{
    LinuxRow("sja1000", 1, 16, 1, 8, 4, 1, 64, &codecs::kSja1000BtrCodec),
    // MCP2510/MCP2515 data sheets, "Programming Time Segments": PropSeg + PS1 >= PS2 and
    // PS2 > SJW.
    LinuxRow("mcp251x", 3, 16, 2, 8, 4, 1, 64, &codecs::kMcp251xCnfCodec,
             {.ps2_above_sjw = true, .tseg1_at_least_ps2 = true}),
    LinuxRow("bxcan", 1, 16, 1, 8, 4, 1, 1024),
    LinuxRow("c_can", 2, 16, 1, 8, 4, 1, 1024),
    // flexcan_bittiming_const in flexcan/flexcan-core.c: a FlexCAN without CAN FD.
    LinuxRow("flexcan", 4, 16, 2, 8, 4, 1, 256),
    LinuxRow("at91", 4, 16, 2, 8, 4, 2, 128),
    LinuxRow("mscan", 4, 16, 2, 8, 4, 1, 64),
    LinuxRow("ti_hecc", 1, 16, 1, 8, 4, 1, 256),
    LinuxRow("rcar_can", 4, 16, 2, 8, 4, 1, 1024),
    LinuxRow("cc770", 1, 16, 1, 8, 4, 1, 64),
    // xcan_bittiming_const in xilinx_can.c: the AXI CAN and the Zynq CANPS.
    LinuxRow("xilinx_can", 1, 16, 1, 8, 4, 1, 256),
    LinuxRow("sun4i_can", 1, 16, 1, 8, 4, 1, 64),
    LinuxRow("hi311x", 2, 16, 2, 8, 4, 1, 64),
    // mcp251xfd_bittiming_const in spi/mcp251xfd/mcp251xfd-core.c: the MCP2517FD, MCP2518FD and
    // MCP251863, clocked by their oscillator (40 or 20 MHz boards; a 4 MHz one through the PLL
    // gives 40 MHz).
    LinuxRow("mcp251xfd", 2, 256, 1, 128, 128, 1, 256),
    // m_can_bittiming_const_30X in m_can/m_can.c: Bosch M_CAN IP 3.0.x; the clock is the
    // board's.
    LinuxRow("m_can-3.0", 2, 64, 1, 16, 16, 1, 1024),
    // m_can_bittiming_const_31X in m_can/m_can.c: M_CAN IP 3.1 to 3.3 (the STM32 FDCAN, the
    // TCAN4x5x); phase segment 2 from 2 since Linux 5.10.
    LinuxRow("m_can-3.1", 2, 256, 2, 128, 128, 1, 512),
    // flexcan_fd_bittiming_const in flexcan/flexcan-core.c: a FlexCAN of a CAN FD SoC (i.MX8,
    // S32), whose driver reports these limits with CAN FD on or off.
    LinuxRow("flexcan-fd", 2, 96, 2, 32, 16, 1, 1024),
    // xcan_bittiming_const_canfd in xilinx_can.c: AXI CAN FD 1.0.
    LinuxRow("xilinx_canfd-1.0", 1, 64, 1, 16, 16, 1, 256),
    // xcan_bittiming_const_canfd2 in xilinx_can.c: AXI CAN FD 2.0.
    LinuxRow("xilinx_canfd-2.0", 1, 256, 1, 128, 128, 1, 256),
    // pcan_usb_const in usb/peak_usb/pcan_usb.c: its SJA1000 at PCAN_USB_CRYSTAL_HZ / 2, 8 MHz,
    // whose BTR0 and BTR1 pcan_usb_set_bittiming writes as the sja1000 driver does.
    LinuxRow("pcan_usb", 1, 16, 1, 8, 4, 1, 64, &codecs::kSja1000BtrCodec),
    // pcan_usb_pro_const in usb/peak_usb/pcan_usb_pro.c, at PCAN_USBPRO_CRYSTAL_HZ, 56 MHz.
    LinuxRow("pcan_usb_pro", 1, 16, 1, 8, 4, 1, 1024),
    // pcan_usb_fd_const in usb/peak_usb/pcan_usb_fd.c, the PUCAN_TSLOW_* field widths of
    // include/linux/can/dev/peak_canfd.h, at PCAN_UFD_CRYSTAL_HZ, 80 MHz; its Pro FD, X6 and
    // chip siblings publish the same limits under their own names (kSameLimitsAs).
    LinuxRow("pcan_usb_fd", 1, 256, 1, 128, 128, 1, 1024),
    // kvaser_usb_leaf_m32c_bittiming_const in usb/kvaser_usb/kvaser_usb_leaf.c: the Leaf on an
    // M32C at 16 MHz, whose prescaler runs in steps of 2 (since Linux 5.19; before, one
    // "kvaser_usb" set served every Leaf).
    Stepped(LinuxRow("kvaser_usb_leaf", 3, 16, 2, 8, 4, 2, 128), 2),
    // kvaser_usb_leaf_m16c_bittiming_const in usb/kvaser_usb/kvaser_usb_leaf.c: the USBcan II
    // on an M16C at 8 MHz (since Linux 5.19).
    LinuxRow("kvaser_usb_ucii", 4, 16, 2, 8, 4, 1, 16),
    // kvaser_usb_flexc_bittiming_const in usb/kvaser_usb/kvaser_usb_hydra.c, also the Leaf on
    // an i.MX28's (kvaser_usb_leaf.c): 16, 24 or 32 MHz, 24 MHz on a hydra device.
    LinuxRow("kvaser_usb_flex", 4, 16, 2, 8, 4, 1, 256),
    // kvaser_usb_hydra_kcan_bittiming_c in usb/kvaser_usb/kvaser_usb_hydra.c, at 80 MHz.
    LinuxRow("kvaser_usb_kcan", 1, 255, 1, 32, 16, 1, 8192),
    // kvaser_usb_hydra_rt_bittiming_c in usb/kvaser_usb/kvaser_usb_hydra.c, at 80 MHz.
    LinuxRow("kvaser_usb_rt", 2, 96, 2, 32, 32, 1, 1024),
    // usb/gs_usb.c takes the limits the device reports. The open candleLight firmware's bxCAN
    // boards report these (CAN_btconst of its src/can/bxcan.c), at 48 MHz (42 MHz on its
    // STM32F4 board); another firmware may report others, which an ip -details file gives.
    LinuxRow("gs_usb-candlelight", 1, 16, 1, 8, 4, 1, 1024),
    // The candleLight firmware's FDCAN boards (CAN_btconst of its src/can/m_can.c), at 40 MHz.
    LinuxRow("gs_usb-candlelight-fd", 1, 256, 1, 128, 128, 1, 512),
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
constexpr std::array kKernelAliases{
    KernelAlias{"at91", "at91_can"},
    KernelAlias{"hi311x", "hi3110"},
    KernelAlias{"m_can-3.0", "m_can"},
    KernelAlias{"m_can-3.1", "m_can"},
    KernelAlias{"flexcan-fd", "flexcan"},
    KernelAlias{"xilinx_canfd-1.0", "xilinx_can"},
    KernelAlias{"xilinx_canfd-2.0", "xilinx_can"},
    KernelAlias{"gs_usb-candlelight", "gs_usb"},
    KernelAlias{"gs_usb-candlelight-fd", "gs_usb"},
};

// Drivers that publish a row's limits under a kernel name of their own.
constexpr std::array kSameLimitsAs{
    KernelAlias{"pcan_usb_fd", "pcan_usb_pro_fd"},
    KernelAlias{"pcan_usb_fd", "pcan_chip_usb"},
    KernelAlias{"pcan_usb_fd", "pcan_usb_x6"},
};

bool SameLetters(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

bool SameLimits(const ControllerLimits& a, const ControllerLimits& b) {
    return a.tseg1_min_tq == b.tseg1_min_tq && a.tseg1_max_tq == b.tseg1_max_tq &&
           a.tseg2_min_tq == b.tseg2_min_tq && a.tseg2_max_tq == b.tseg2_max_tq &&
           a.sjw_max_tq == b.sjw_max_tq && a.brp_min == b.brp_min && a.brp_max == b.brp_max &&
           a.brp_inc == b.brp_inc && a.clock_divider == b.clock_divider;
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
        if (SameLetters(row->name, name)) {
            return row;
        }
    }
    for (const KernelAlias& alias : kSameLimitsAs) {
        if (SameLetters(alias.kernel, name)) {
            return FindController(alias.row);
        }
    }
    for (const ControllerLimits* row : kRows) {
        if (SameLetters(KernelName(*row), name)) {
            return row;
        }
    }
    return nullptr;
}

const ControllerLimits* FindController(std::string_view name, const ControllerLimits& limits) {
    const ControllerLimits* named = FindController(name);
    if (named == nullptr) {
        return nullptr;
    }
    for (const ControllerLimits* row : kRows) {
        if (KernelName(*row) == KernelName(*named) && SameLimits(*row, limits)) {
            return row;
        }
    }
    return nullptr;
}

} // namespace vq::engine
