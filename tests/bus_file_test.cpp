// Bus files read into nodes, and every fault named by file, line and key.
#include "files/bus_file.h"

#include "engine/controller_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vq::engine::QuantaTiming;
using vq::files::BusFileError;

const std::filesystem::path kFolder = VQ_BUS_FILES_DIR;

TEST(BusFile, ReadsEveryTimingForm) {
    const vq::files::BusFile file = vq::files::ReadBusFile(kFolder / "bus.toml");
    const vq::engine::Bus& bus = file.bus;
    EXPECT_EQ(bus.nominal_rate_bd, 500000);
    EXPECT_EQ(bus.length_mm, 40000);
    ASSERT_EQ(bus.nodes.size(), 6u);
    struct Row {
        const char* name;
        const char* controller;
        std::int64_t clock_hz;
        QuantaTiming timing;
        std::int64_t ppm;
        std::int64_t delay_ps;
    };
    const Row rows[] = {
        {"gateway", "VQ824T", 16000000, {1, 13, 2, 2}, 100, 150000},
        {"PC adapter", "sja1000", 8000000, {1, 13, 2, 1}, 0, 0},
        {"host", "sja1000", 8000000, {1, 13, 2, 1}, 0, 0},
        {"old host", "hi3110", 8000000, {1, 13, 2, 1}, 0, 0},
        {"sensor", "mcp251x", 8000000, {1, 13, 2, 1}, 0, 0},
        {"bxcan", "bxcan", 8000000, {1, 13, 2, 1}, 0, 0},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        const vq::engine::BusNode& node = bus.nodes[i];
        EXPECT_EQ(node.name, rows[i].name);
        EXPECT_EQ(node.controller->name, rows[i].controller);
        EXPECT_EQ(node.clock_hz, rows[i].clock_hz);
        EXPECT_EQ(node.timing, rows[i].timing);
        EXPECT_EQ(node.ppm, rows[i].ppm);
        EXPECT_EQ(node.delay_ps, rows[i].delay_ps);
    }
    // A name with an accented letter.
    EXPECT_EQ(vq::files::ReadBusToml("bitrate = 500000\n[[node]]\nname = \"Ger\u00e4t\"\n"
                                     "controller = \"sja1000\"\nclock_mhz = 8\nbtr0 = 0\n"
                                     "btr1 = 0x1C # \u00e4\n",
                                     "bus.toml", kFolder)
                  .bus.nodes[0]
                  .name,
              "Ger\u00e4t");
    // The limits of an ip -details file are the file's own.
    EXPECT_EQ(bus.nodes[3].controller->tseg1_min_tq, 2);
    EXPECT_TRUE(vq::engine::CheckBus(bus).ok);
}

// Each fault with the file, line and key it names.
TEST(BusFile, NamesTheFileLineAndKeyOfEachFault) {
    struct Case {
        const char* name;
        const char* toml;
        int line;
        const char* key;
    };
    const Case cases[] = {
        {"not TOML", "bitrate = 500000\n[[node]\n", 2, "(TOML)"},
        {"unknown key at the top", "bitrate = 500000\nspeed = 1\n", 2, "speed"},
        {"unknown key in a node",
         "bitrate = 500000\n[[node]]\nname = \"a\"\ncontroller = \"sja1000\"\nclock_mhz = 8\n"
         "brp = 1\ntseg1 = 13\ntseg2 = 2\nsjw = 1\ncolour = 3\n",
         10, "colour"},
        {"two timing forms",
         "bitrate = 500000\n[[node]]\nname = \"a\"\ncontroller = \"sja1000\"\nclock_mhz = 8\n"
         "btr0 = 0\nbtr1 = 0x1C\nbrp = 1\ntseg1 = 13\ntseg2 = 2\nsjw = 1\n",
         8, "brp"},
        {"value outside the limits",
         "bitrate = 500000\n[[node]]\nname = \"a\"\ncontroller = \"mcp251x\"\nclock_mhz = 8\n"
         "brp = 1\ntseg1 = 2\ntseg2 = 2\nsjw = 1\n",
         7, "tseg1"},
        {"CNF2 without BTLMODE",
         "bitrate = 500000\n[[node]]\nname = \"a\"\ncontroller = \"mcp251x\"\nclock_mhz = 8\n"
         "cnf1 = 0\ncnf2 = \"35\"\ncnf3 = 1\n",
         7, "cnf2"},
        {"CNF3 with phase segment 2 below the MCP251x's 2",
         "bitrate = 500000\n[[node]]\nname = \"a\"\ncontroller = \"mcp251x\"\nclock_mhz = 8\n"
         "cnf1 = 0\ncnf2 = \"B5\"\ncnf3 = 0\n",
         8, "cnf3"},
        {"a quantum the prescaler range cannot give",
         "bitrate = 500000\n[[node]]\nname = \"a\"\ncontroller = \"sja1000\"\nclock_mhz = 8\n"
         "tq_ns = 9000\nprop_seg = 6\nphase_seg1 = 7\nphase_seg2 = 2\nsjw = 1\n",
         6, "tq_ns"},
        {"a register of another controller",
         "bitrate = 500000\n[[node]]\nname = \"a\"\ncontroller = \"bxcan\"\nclock_mhz = 8\n"
         "btr = \"1C40\"\n",
         6, "btr"},
        // A register or an ip -details file carries the SJW: a second one beside it is refused.
        {"sjw beside btr",
         "bitrate = 500000\n[[node]]\nname = \"a\"\ncontroller = \"vq824t\"\nclock_mhz = 16\n"
         "btr = \"1C40\"\nsjw = 2\n",
         7, "sjw"},
        {"sjw beside btr0 and btr1",
         "bitrate = 500000\n[[node]]\nname = \"a\"\ncontroller = \"sja1000\"\nclock_mhz = 8\n"
         "sjw = 2\nbtr0 = 0\nbtr1 = 0x1C\n",
         6, "sjw"},
        {"sjw beside cnf1 to cnf3",
         "bitrate = 500000\n[[node]]\nname = \"a\"\ncontroller = \"mcp251x\"\nclock_mhz = 8\n"
         "cnf1 = 0\ncnf2 = \"B5\"\ncnf3 = 1\nsjw = 1\n",
         9, "sjw"},
        {"sjw beside ip_details_json",
         "bitrate = 500000\n[[node]]\nname = \"a\"\nip_details_json = \"can0.json\"\nsjw = 1\n", 5,
         "sjw"},
        {"device without bittiming",
         "bitrate = 500000\n[[node]]\nname = \"a\"\nip_details_json = "
         "\"can0_fixed_bitrate.json\"\n",
         0, "bittiming"},
        {"a name twice",
         "bitrate = 500000\n[[node]]\nname = \"a\"\nip_details_json = \"can0.json\"\n"
         "[[node]]\nname = \"a\"\nip_details_json = \"can0.json\"\n",
         6, "name"},
        {"no bitrate", "length_m = 3\n", 1, "bitrate"},
        // Letters beyond ASCII that the parser cannot test for white space outside a value's
        // text: refused before it sees them.
        {"an accented letter in a key", "bitrate = 500000\n\"Ger\u00e4t\" = 1\n", 2, "(TOML)"},
        {"an accented letter after a line-ending backslash",
         "bitrate = 500000\nx = \"\"\"a\\\n  \u00e4\"\"\"\n", 3, "(TOML)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            vq::files::ReadBusToml(c.toml, "bus.toml", kFolder);
            ADD_FAILURE() << "no fault";
        } catch (const BusFileError& fault) {
            EXPECT_EQ(fault.line(), c.line) << fault.what();
            EXPECT_EQ(fault.key(), c.key) << fault.what();
            EXPECT_EQ(fault.file(), c.line == 0 ? (kFolder / "can0_fixed_bitrate.json").string()
                                                : std::string("bus.toml"));
        }
    }
}

} // namespace
