// Bus files read into nodes, and every fault named by file, line and key.
#include "files/bus_file.h"

#include "engine/controllers/controller_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vq::engine::QuantaTiming;
using vq::files::BusFileError;

// Checks the reader and writer of bus files and of timings typed as text. A good TOML text must
// become a bus whose nodes hold a controller, a clock in Hz and a timing in whole quanta,
// whichever form the timing was given in. A bad one must throw a BusFileError that carries file,
// line and key. The later tests run the other way, from a node back to text, and use the form
// remembered at reading to choose the keys written. The fixture files are found through kFolder,
// which is also the folder against which paths inside a TOML text are resolved.
const std::filesystem::path kFolder = VQ_BUS_FILES_DIR;

// How often `piece` occurs in `text`.
std::size_t Count(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos;
         at = text.find(piece, at + 1)) {
        ++count;
    }
    return count;
}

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
        bool given; // both ppm and delay_ns
    };
    const Row rows[] = {
        {"gateway", "VQ824T", 16000000, {1, 13, 2, 2}, 100, 150000, true},
        {"PC adapter", "sja1000", 8000000, {1, 13, 2, 1}, 0, 0, false},
        {"host", "sja1000", 8000000, {1, 13, 2, 1}, 0, 0, false},
        {"old host", "hi3110", 8000000, {1, 13, 2, 1}, 0, 0, false},
        {"sensor", "mcp251x", 8000000, {1, 13, 2, 1}, 0, 0, false},
        {"bxcan", "bxcan", 8000000, {1, 13, 2, 1}, 0, 0, false},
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
        EXPECT_EQ(node.ppm_given, rows[i].given);
        EXPECT_EQ(node.delay_given, rows[i].given);
    }
    // A node may give one without the other, an ip_details_json node too; 0 is a figure given.
    const vq::files::BusFile halves = vq::files::ReadBusToml(
        "bitrate = 500000\n[[node]]\nname = \"a\"\ncontroller = \"sja1000\"\nclock_mhz = 8\n"
        "btr0 = 0\nbtr1 = 0x1C\nppm = 0\n[[node]]\nname = \"b\"\n"
        "ip_details_json = \"can0.json\"\ndelay_ns = 0\n",
        "bus.toml", kFolder);
    EXPECT_TRUE(halves.bus.nodes[0].ppm_given);
    EXPECT_FALSE(halves.bus.nodes[0].delay_given);
    EXPECT_FALSE(halves.bus.nodes[1].ppm_given);
    EXPECT_TRUE(halves.bus.nodes[1].delay_given);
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
        {"sjw above the controller's largest",
         "bitrate = 500000\n[[node]]\nname = \"a\"\ncontroller = \"sja1000\"\nclock_mhz = 8\n"
         "brp = 1\ntseg1 = 13\ntseg2 = 2\nsjw = 5\n",
         9, "sjw"},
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

// A timing typed as a bus file's keys: read by the bus file's reader, written back in the form
// it was given (or "brp" where that form cannot hold it), faults naming the key.
TEST(TimingText, ReadsEachFormAndWritesItBack) {
    struct Case {
        const char* name;
        const char* controller;
        std::int64_t clock_hz;
        const char* text;
        QuantaTiming timing; // {} for a refusal
        const char* written; // the text written back; the refused key for a refusal
    };
    // Spaces and tabs both separate keys, and registers are written back as bare hexadecimal,
    // without the 0x they may be read with. The split of time segment 1 is not kept: 0 + 13 is
    // stored as 13 and comes back as 6 + 7, half of it rounded down and the rest. A word without
    // an equals sign is itself reported as the key, and an empty text is reported under "timing".
    const Case cases[] = {
        {"VQ824T register", "vq824t", 16000000, "btr=0x1C40", {1, 13, 2, 2}, "btr=1C40"},
        {"SJA1000 registers",
         "sja1000",
         8000000,
         " btr0=00\tbtr1=1C ",
         {1, 13, 2, 1},
         "btr0=00 btr1=1C"},
        {"MCP251x registers",
         "mcp251x",
         8000000,
         "cnf1=00 cnf2=B5 cnf3=01",
         {1, 13, 2, 1},
         "cnf1=00 cnf2=B5 cnf3=01"},
        {"quanta",
         "bxcan",
         8000000,
         "brp=1 tseg1=13 tseg2=2 sjw=1",
         {1, 13, 2, 1},
         "brp=1 tseg1=13 tseg2=2 sjw=1"},
        {"quantum in ns",
         "bxcan",
         8000000,
         "tq_ns=125 prop_seg=0 phase_seg1=13 phase_seg2=2 sjw=1",
         {1, 13, 2, 1},
         "tq_ns=125 prop_seg=6 phase_seg1=7 phase_seg2=2 sjw=1"},
        {"a register of another controller", "bxcan", 8000000, "btr=1C40", {}, "btr"},
        {"not hexadecimal", "vq824t", 16000000, "btr=1G40", {}, "btr"},
        {"not a whole number", "bxcan", 8000000, "brp=1.5 tseg1=13 tseg2=2 sjw=1", {}, "brp"},
        {"a key missing", "sja1000", 8000000, "btr0=00", {}, "btr1"},
        {"a key twice", "sja1000", 8000000, "btr0=00 btr0=01 btr1=1C", {}, "btr0"},
        {"two forms",
         "sja1000",
         8000000,
         "btr0=00 btr1=1C brp=1 tseg1=13 tseg2=2 sjw=1",
         {},
         "brp"},
        {"outside the limits", "mcp251x", 8000000, "brp=1 tseg1=2 tseg2=2 sjw=1", {}, "tseg1"},
        {"a key of a node, not of a timing", "sja1000", 8000000, "ppm=10", {}, "ppm"},
        {"no equals sign", "vq824t", 16000000, "1C40", {}, "1C40"},
        {"nothing", "vq824t", 16000000, "  ", {}, "timing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vq::engine::BusNode node;
        node.name = "a";
        // Controller and clock have to be set before the text is read: the limits come from the
        // one, and tq_ns turns into a prescaler through the other, 125 ns at 8 MHz being one clock
        // period.
        node.controller = vq::engine::FindController(c.controller);
        node.clock_hz = c.clock_hz;
        try {
            const std::string_view form = vq::files::ReadTimingText(c.text, node);
            // A refusal row that is accepted fails here, because its expected timing is {}.
            EXPECT_EQ(node.timing, c.timing);
            EXPECT_EQ(vq::files::TimingText(node, form), c.written);
        } catch (const BusFileError& fault) {
            // The reverse check: a row with a real timing that gets refused fails here, with the
            // reader's own words in the output.
            EXPECT_EQ(c.timing, QuantaTiming{}) << fault.what();
            EXPECT_EQ(fault.key(), c.written) << fault.what();
            EXPECT_FALSE(fault.message().empty());
        }
    }
    // A form that cannot hold the timing gives "brp": a register of another controller, a
    // quantum longer than a bus file takes (1 s).
    struct Fallback {
        const char* controller;
        std::int64_t clock_hz;
        const char* form;
    };
    // At 1 Hz the prescaler 2 set below makes a quantum of 2 s, past the 1 s limit. At 8 MHz the
    // same node fails for btr because a bxCAN has no such register.
    for (const Fallback& c : {Fallback{"bxcan", 8000000, "btr"}, Fallback{"bxcan", 1, "tq_ns"}}) {
        SCOPED_TRACE(std::string(c.form) + " at " + std::to_string(c.clock_hz) + " Hz");
        vq::engine::BusNode node;
        node.controller = vq::engine::FindController(c.controller);
        node.clock_hz = c.clock_hz;
        node.timing = {2, 13, 2, 1};
        EXPECT_EQ(vq::files::TimingText(node, c.form), "brp=2 tseg1=13 tseg2=2 sjw=1");
    }
}

// A refused timing's key and message read as one sentence ("KEY MESSAGE", as the bus window
// quotes them), a register's fault too; a value outside the limits is named before a key that
// is missing.
TEST(TimingText, SaysWhatIsWrongWithTheKeyInOneSentence) {
    struct Case {
        const char* name;
        const char* controller;
        const char* text;
        const char* sentence;
    };
    const Case cases[] = {
        {"a BTR value the VQ824T cannot take", "vq824t", "btr=FFFF",
         "btr is not a setting of the VQ824T CAN module."},
        {"CNF2 without BTLMODE", "mcp251x", "cnf1=00 cnf2=35 cnf3=01",
         "cnf2 has BTLMODE 0, so phase segment 2 is not CNF3's; set bit 7."},
        {"CNF3 with an unused bit", "mcp251x", "cnf1=00 cnf2=B5 cnf3=09",
         "cnf3 has a bit set among bits 3 to 5, which the MCP251x does not have."},
        {"CNF3 below the MCP251x's phase segment 2", "mcp251x", "cnf1=00 cnf2=B5 cnf3=00",
         "cnf3 gives tseg2 1, outside the MCP251x's 2 to 8."},
        {"tseg1 beyond the limits, sjw missing", "vq824t", "tseg1=20 tseg2=2 brp=1",
         "tseg1 of 20 is outside the VQ824T's 2 to 16."},
        {"sjw beyond the limits, tseg2 missing", "vq824t", "brp=1 tseg1=13 sjw=9",
         "sjw of 9 is outside the VQ824T's 1 to 4."},
        {"a quantum beyond the limits, phase_seg1 missing", "sja1000",
         "tq_ns=9000 prop_seg=6 phase_seg2=2 sjw=1",
         "tq_ns sets brp to 72, outside the sja1000's 1 to 64."},
        {"phase_seg2 beyond the limits, tq_ns missing", "sja1000",
         "prop_seg=6 phase_seg1=7 phase_seg2=9 sjw=1",
         "phase_seg2 sets tseg2 to 9, outside the sja1000's 1 to 8."},
        {"within the limits, sjw missing", "vq824t", "tseg1=13 tseg2=2 brp=1",
         "sjw is missing: brp needs it."},
        {"within the limits, phase_seg1 missing", "sja1000",
         "tq_ns=125 prop_seg=6 phase_seg2=2 sjw=1", "phase_seg1 is missing: tq_ns needs it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vq::engine::BusNode node;
        node.name = "a";
        node.controller = vq::engine::FindController(c.controller);
        node.clock_hz = std::string_view(c.controller) == "vq824t" ? 16000000 : 8000000;
        try {
            (void)vq::files::ReadTimingText(c.text, node);
            ADD_FAILURE() << "taken";
        } catch (const BusFileError& fault) {
            EXPECT_EQ(fault.key() + " " + fault.message(), c.sentence);
        }
    }
}

// What WriteBusToml writes, ReadBusToml reads back into the same bus, and writing that again gives
// the same bytes; names with quotes, backslashes and control characters included.
TEST(BusFile, WritesWhatItReadsBack) {
    vq::files::BusFile file = vq::files::ReadBusFile(kFolder / "bus.toml");
    for (vq::engine::BusNode& node : file.bus.nodes) {
        node = vq::files::WithTableController(node, "bus.toml");
    }
    file.bus.nodes[1].name = "PC \"adapter\" \\ \t\x01 Ger\u00e4t";
    file.bus.length_mm = 12345;
    file.bus.nodes[0].delay_ps = 150500;
    const std::string written = vq::files::WriteBusToml(file.bus, file.timing_forms);
    const vq::files::BusFile read = vq::files::ReadBusToml(written, "written.toml", kFolder);
    EXPECT_EQ(read.bus.nominal_rate_bd, file.bus.nominal_rate_bd);
    EXPECT_EQ(read.bus.length_mm, 12345);
    ASSERT_EQ(read.bus.nodes.size(), file.bus.nodes.size());
    for (std::size_t i = 0; i < read.bus.nodes.size(); ++i) {
        SCOPED_TRACE(file.bus.nodes[i].name);
        EXPECT_EQ(read.bus.nodes[i].name, file.bus.nodes[i].name);
        EXPECT_EQ(read.bus.nodes[i].controller, file.bus.nodes[i].controller);
        EXPECT_EQ(read.bus.nodes[i].clock_hz, file.bus.nodes[i].clock_hz);
        EXPECT_EQ(read.bus.nodes[i].timing, file.bus.nodes[i].timing);
        EXPECT_EQ(read.bus.nodes[i].ppm, file.bus.nodes[i].ppm);
        EXPECT_EQ(read.bus.nodes[i].delay_ps, file.bus.nodes[i].delay_ps);
        EXPECT_EQ(read.bus.nodes[i].ppm_given, file.bus.nodes[i].ppm_given);
        EXPECT_EQ(read.bus.nodes[i].delay_given, file.bus.nodes[i].delay_given);
    }
    // Only the gateway gives ppm and delay_ns; none is made up for the others.
    EXPECT_EQ(Count(written, "ppm = "), 1u) << written;
    EXPECT_EQ(Count(written, "delay_ns = "), 1u) << written;
    EXPECT_EQ(vq::files::WriteBusToml(read.bus, read.timing_forms), written);
    EXPECT_NE(written.find("btr = \"1C40\"\n"), std::string::npos) << written;
}

// A node from `ip -details -json` output takes the program's own controller row; a controller the
// table lacks keeps the device's own limits, as a bus file's ip_details_json node does.
TEST(IpDetailsNode, TakesTheTablesRowOfTheDevicesController) {
    const std::string json = R"([{"ifname":"can1","linkinfo":{"info_kind":"can","info_data":{)"
                             R"("bittiming":{"tq":125,"prop_seg":6,"phase_seg1":7,"phase_seg2":2,)"
                             R"("sjw":1,"brp":1},"bittiming_const":{"name":"hi3110","tseg1":)"
                             R"({"min":2,"max":16},"tseg2":{"min":2,"max":8},"sjw":{"max":4},)"
                             R"("brp":{"min":1,"max":64},"brp_inc":1},"clock":8000000}}}])";
    const vq::files::IpDetailsNode read = vq::files::ReadIpDetailsNode(json, "pasted");
    EXPECT_EQ(read.node.name, "can1");
    EXPECT_EQ(read.node.controller, vq::engine::FindController("hi311x"));
    EXPECT_EQ(read.file_limits, nullptr);
    EXPECT_EQ(read.node.clock_hz, 8000000);
    EXPECT_EQ(read.node.timing, (QuantaTiming{1, 13, 2, 1}));
    // ip -details knows neither the oscillator nor the transceiver.
    EXPECT_FALSE(read.node.ppm_given);
    EXPECT_FALSE(read.node.delay_given);

    std::string unknown = json;
    unknown.replace(unknown.find("hi3110"), 6, "ifi_canfd");
    const vq::files::IpDetailsNode own = vq::files::ReadIpDetailsNode(unknown, "pasted");
    ASSERT_NE(own.file_limits, nullptr);
    EXPECT_EQ(own.node.controller, own.file_limits.get());
    EXPECT_EQ(own.node.controller->name, "ifi_canfd");
    EXPECT_EQ(own.node.controller->tseg1_max_tq, 16);
    EXPECT_EQ(own.node.timing, (QuantaTiming{1, 13, 2, 1}));
    EXPECT_THROW(vq::files::WithTableController(own.node, "pasted"), BusFileError);
    EXPECT_THROW(vq::files::ReadIpDetailsNode("[]", "pasted"), BusFileError);
}

// Of the rows that share a kernel name, a device's file takes the one with its limits, and the
// first of them where its limits are another's.
TEST(IpDetailsNode, TakesTheRowWithTheDevicesLimitsOfThoseOfItsKernelName) {
    const auto device = [](const std::string& name, const std::string& limits) {
        return R"([{"ifname":"can0","linkinfo":{"info_kind":"can","info_data":{)"
               R"("bittiming":{"tq":25,"prop_seg":6,"phase_seg1":7,"phase_seg2":2,)"
               R"("sjw":1,"brp":1},"bittiming_const":{"name":")" +
               name + "\"," + limits + R"(},"clock":40000000}}}])";
    };
    const struct {
        std::string name;
        std::string limits;
        const char* row;
    } cases[] = {
        {"m_can",
         R"("tseg1":{"min":2,"max":256},"tseg2":{"min":2,"max":128},"sjw":{"max":128},)"
         R"("brp":{"min":1,"max":512},"brp_inc":1)",
         "m_can-3.1"},
        {"m_can",
         R"("tseg1":{"min":2,"max":64},"tseg2":{"min":1,"max":16},"sjw":{"max":16},)"
         R"("brp":{"min":1,"max":1024},"brp_inc":1)",
         "m_can-3.0"},
        {"flexcan",
         R"("tseg1":{"min":2,"max":96},"tseg2":{"min":2,"max":32},"sjw":{"max":16},)"
         R"("brp":{"min":1,"max":1024},"brp_inc":1)",
         "flexcan-fd"},
        {"pcan_usb_x6",
         R"("tseg1":{"min":1,"max":256},"tseg2":{"min":1,"max":128},"sjw":{"max":128},)"
         R"("brp":{"min":1,"max":1024},"brp_inc":1)",
         "pcan_usb_fd"},
        // The largest prescaler a Linux driver publishes.
        {"kvaser_usb_kcan",
         R"("tseg1":{"min":1,"max":255},"tseg2":{"min":1,"max":32},"sjw":{"max":16},)"
         R"("brp":{"min":1,"max":8192},"brp_inc":1)",
         "kvaser_usb_kcan"},
        // A gs_usb firmware of limits of its own: the first gs_usb row, which takes the timing.
        {"gs_usb",
         R"("tseg1":{"min":1,"max":16},"tseg2":{"min":1,"max":8},"sjw":{"max":4},)"
         R"("brp":{"min":1,"max":64},"brp_inc":1)",
         "gs_usb-candlelight"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const vq::files::IpDetailsNode read =
            vq::files::ReadIpDetailsNode(device(c.name, c.limits), "pasted");
        EXPECT_EQ(read.node.controller, vq::engine::FindController(c.row));
        EXPECT_EQ(read.file_limits, nullptr);
    }
}

// An adapter to match, from its `ip -details -json` file: the table's row of its kernel name and
// limits (with its register codec), else the file's own limits under its kernel name, with no
// codec; its bit timing is not needed, its clock and limits are.
TEST(IpDetailsAdapter, IsTheTablesRowOfItsLimitsElseItsOwn) {
    const vq::files::IpDetailsAdapter sja1000 =
        vq::files::ReadIpDetailsAdapterFile(kFolder / "can0.json", vq::files::FileKinds::Any);
    EXPECT_EQ(sja1000.controller, vq::engine::FindController("sja1000"));
    EXPECT_NE(sja1000.controller->codec, nullptr);
    EXPECT_EQ(sja1000.file_limits, nullptr);
    EXPECT_EQ(sja1000.clock_hz, 8000000);

    const vq::files::IpDetailsAdapter down = vq::files::ReadIpDetailsAdapterFile(
        kFolder / "can0_mcp251xfd_down.json", vq::files::FileKinds::RegularOnly);
    EXPECT_EQ(down.controller, vq::engine::FindController("mcp251xfd"));
    EXPECT_EQ(down.clock_hz, 40000000);
    EXPECT_THROW(vq::files::ReadIpDetailsFile(kFolder / "can0_mcp251xfd_down.json",
                                              vq::files::FileKinds::Any),
                 BusFileError);

    // A made-up controller, and gs_usb with limits no row has, which a bus file's node would
    // take as the first gs_usb row: both are matched by the file's own limits.
    const vq::files::IpDetailsAdapter unknown = vq::files::ReadIpDetailsAdapterFile(
        kFolder / "can0_ifi_canfd.json", vq::files::FileKinds::Any);
    ASSERT_NE(unknown.file_limits, nullptr);
    EXPECT_EQ(unknown.controller, unknown.file_limits.get());
    EXPECT_EQ(unknown.controller->name, "ifi_canfd");
    EXPECT_EQ(unknown.controller->codec, nullptr);
    EXPECT_EQ(unknown.controller->tseg1_max_tq, 128);
    EXPECT_EQ(unknown.controller->brp_min, 2);
    EXPECT_EQ(unknown.controller->brp_inc, 2);
    EXPECT_EQ(unknown.clock_hz, 40000000);
    std::string gs_usb = R"([{"ifname":"can0","linkinfo":{"info_kind":"can","info_data":{)"
                         R"("bittiming_const":{"name":"gs_usb","tseg1":{"min":1,"max":16},)"
                         R"("tseg2":{"min":1,"max":8},"sjw":{"max":4},"brp":{"min":1,"max":64},)"
                         R"("brp_inc":1},"clock":48000000}}}])";
    const vq::files::IpDetailsAdapter firmware = vq::files::ReadIpDetailsAdapter(gs_usb, "pasted");
    ASSERT_NE(firmware.file_limits, nullptr);
    EXPECT_EQ(firmware.controller->name, "gs_usb");
    EXPECT_EQ(firmware.controller->brp_max, 64);

    const struct {
        const char* file;
        const char* message;
    } refused[] = {
        {"can0_without_clock.json", ": clock: is missing: the device reports no CAN clock."},
        {"can0_fixed_bitrate.json",
         ": bittiming_const: is missing: the device's driver reports no limits (a device of "
         "fixed bit rates only)."},
        {"no such file.json", ": (file): cannot be read: No such file or directory."},
        {"", ": (file): is a folder, not a regular file: a window opens regular files only."},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.file);
        const std::filesystem::path path = kFolder / c.file;
        try {
            vq::files::ReadIpDetailsAdapterFile(path, vq::files::FileKinds::RegularOnly);
            ADD_FAILURE() << "read";
        } catch (const BusFileError& fault) {
            EXPECT_EQ(fault.what(), path.string() + c.message);
        }
    }
}

} // namespace

namespace {

std::string Repeated(const std::string& piece, std::size_t times, const std::string& between) {
    std::string text;
    for (std::size_t index = 0; index < times; ++index) {
        text.append(index == 0 ? "" : between).append(piece);
    }
    return text;
}

// The whole message of the fault that reading `toml` as bus.toml in the test folder gives.
std::string FaultOf(const std::string& toml) {
    try {
        vq::files::ReadBusToml(toml, "bus.toml", kFolder);
    } catch (const BusFileError& fault) {
        return fault.what();
    }
    return "no fault";
}

const std::string kNodeHead = "bitrate = 500000\n[[node]]\nname = \"a\"\n";

} // namespace

// Every shape that toml++ recurses on (once per level of the tree it builds) is refused before it
// parses the text, at the line where the nesting passes 16 levels; each of these crashed both
// programs at 150,000 levels. Too many keys and values are refused so too.
TEST(BusFile, RefusesNestingAndSizesTheParserCannotTake) {
    const std::string deep = "is not a bus file: its keys, tables and inline values nest more "
                             "than 16 levels deep here.";
    const std::string many = "is not a bus file: it holds more than 20000 keys and values.";
    const std::string a17 = Repeated("a", 17, ".");
    const std::string a150k = Repeated("a", 150000, ".");
    struct Case {
        const char* name;
        std::string toml;
        std::string message;
    };
    const Case cases[] = {
        {"a dotted key", "bitrate = 1\n" + a150k + " = 1\n", "bus.toml:2: (TOML): " + deep},
        {"a dotted key with blanks and quotes",
         "bitrate = 1\n" + Repeated("\"a\" . 'b'", 9, " . ") + " = 1\n",
         "bus.toml:2: (TOML): " + deep},
        {"a table header", "bitrate = 1\n[" + a150k + "]\n", "bus.toml:2: (TOML): " + deep},
        {"an array of tables", "bitrate = 1\n[[" + a150k + "]]\n", "bus.toml:2: (TOML): " + deep},
        {"an array of tables inside node", "bitrate = 1\n[[node." + a150k + "]]\n",
         "bus.toml:2: (TOML): " + deep},
        {"a dotted key under a deep header",
         "bitrate = 1\n[" + Repeated("a", 10, ".") + "]\n# a comment\n" + Repeated("b", 7, ".") +
             " = 1\n",
         "bus.toml:4: (TOML): " + deep},
        {"a dotted key in an inline table", "bitrate = 1\nx = {" + a17 + " = 1}\n",
         "bus.toml:2: (TOML): " + deep},
        {"inline tables",
         "bitrate = 1\nx = " + Repeated("{a = ", 9, "") + "1" + std::string(9, '}') + "\n",
         "bus.toml:2: (TOML): " + deep},
        {"arrays over lines",
         "bitrate = 1\nx = [\n" + Repeated("[", 16, "\n") + "\n" + std::string(16, ']') + "\n",
         "bus.toml:17: (TOML): " + deep},
        {"too many keys", "bitrate = 1\n" + Repeated("k = 1", 20001, "\n") + "\n",
         "bus.toml:20001: (TOML): " + many},
        {"too many elements", "bitrate = 1\nx = [" + Repeated("{a={}}", 5001, ",") + "]\n",
         "bus.toml:2: (TOML): " + many},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FaultOf(c.toml), c.message);
    }
    // Below the bounds the parser reads the text, and the reader names the first unknown key.
    EXPECT_EQ(FaultOf("bitrate = 1\n" + Repeated("a", 16, ".") + " = 1\n"),
              "bus.toml:2: a: is not a key of a bus file.");
    EXPECT_EQ(FaultOf("bitrate = 1\nx = [1.5, \"a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q\", 2.5]\n"),
              "bus.toml:2: x: is not a key of a bus file.");
}

// The largest bus, each node with every key of the longest timing form, is within the bounds.
TEST(BusFile, ReadsTheLargestBus) {
    std::string toml = "bitrate = 500000\nlength_m = 1\n";
    for (std::size_t index = 0; index < vq::engine::kBusNodesMax; ++index) {
        toml += "[[node]]\nname = \"node " + std::to_string(index) +
                " of the largest bus there is\"\ncontroller = \"sja1000\"\nclock_mhz = 8\n"
                "tq_ns = 125\nprop_seg = 6\nphase_seg1 = 7\nphase_seg2 = 2\nsjw = 1\nppm = 100\n"
                "delay_ns = 150\n";
    }
    ASSERT_LE(toml.size(), vq::files::kLongestBusFileBytes);
    EXPECT_EQ(vq::files::ReadBusToml(toml, "bus.toml", kFolder).bus.nodes.size(),
              vq::engine::kBusNodesMax);
}

// Each message in full: ranges in the key's own unit, texts of the file quoted short with their
// control bytes escaped, files that cannot be read with the system's reason.
TEST(BusFile, SaysWhyInTheKeysOwnUnit) {
    const std::string vq824t = kNodeHead + "controller = \"vq824t\"\nbtr = \"1C40\"\nclock_mhz = ";
    const std::string sja1000 = kNodeHead + "controller = \"sja1000\"\nbtr0 = 0\nbtr1 = 0x1C\n";
    const std::string vq824tRange = "must be a number of MHz above 0 up to 20 (the VQ824T's CAN "
                                    "module), to whole Hz (such as 16 or 7.3728).";
    const std::string otherRange =
        "must be a number of MHz above 0 up to 1000, to whole Hz (such as 16 or 7.3728).";
    struct Case {
        const char* name;
        std::string toml;
        std::string message;
    };
    const Case cases[] = {
        {"clock 0", vq824t + "0\n", "bus.toml:6: clock_mhz: " + vq824tRange},
        {"clock 0.0", vq824t + "0.0\n", "bus.toml:6: clock_mhz: " + vq824tRange},
        {"clock below 1 Hz", vq824t + "0.0000001\n", "bus.toml:6: clock_mhz: " + vq824tRange},
        {"clock beyond the VQ824T's module", vq824t + "20.5\n",
         "bus.toml:6: clock_mhz: " + vq824tRange},
        {"clock 1000 MHz on a VQ824T", vq824t + "1000\n", "bus.toml:6: clock_mhz: " + vq824tRange},
        {"clock 2000 MHz", sja1000 + "clock_mhz = 2000\n", "bus.toml:7: clock_mhz: " + otherRange},
        {"clock 2000.0 MHz", sja1000 + "clock_mhz = 2000.0\n",
         "bus.toml:7: clock_mhz: " + otherRange},
        {"delay", sja1000 + "clock_mhz = 8\ndelay_ns = 1000000.001\n",
         "bus.toml:8: delay_ns: must be a number of ns from 0 to 1000000, to whole ps."},
        // A limit's quantity is named once: by the key where the key is the quantity.
        {"a limit of the brp form",
         kNodeHead + "controller = \"vq824t\"\nclock_mhz = 16\nbrp = 1\n"
                     "tseg1 = 17\ntseg2 = 2\nsjw = 1\n",
         "bus.toml:7: tseg1: of 17 is outside the VQ824T's 2 to 16."},
        {"a limit of the tq_ns form",
         kNodeHead + "controller = \"sja1000\"\nclock_mhz = 8\ntq_ns = 125\nprop_seg = 6\n"
                     "phase_seg1 = 7\nphase_seg2 = 9\nsjw = 1\n",
         "bus.toml:9: phase_seg2: sets tseg2 to 9, outside the sja1000's 1 to 8."},
        {"length", "bitrate = 1\nlength_m = -1\n",
         "bus.toml:2: length_m: must be a number of m from 0 to 100000, to whole mm."},
        {"a name with control bytes twice",
         kNodeHead + "ip_details_json = \"can0.json\"\n[[node]]\n"
                     "name = \"\\u001B]0;PWNED\\u0007\\u001B[2J\\u009B\"\nip_details_json = "
                     "\"can0.json\"\n[[node]]\nname = \"\\u001B]0;PWNED\\u0007\\u001B[2J\\u009B\"\n"
                     "ip_details_json = \"can0.json\"\n",
         "bus.toml:9: name: \"\\x1B]0;PWNED\\x07\\x1B[2J\\xC2\\x9B\" names an earlier node too."},
        {"a long name twice",
         "bitrate = 500000\n" + Repeated("[[node]]\nname = \"" + std::string(1000, 'n') +
                                             "\"\nip_details_json = \"can0.json\"\n",
                                         2, ""),
         "bus.toml:6: name: \"" + std::string(32, 'n') + "...\" names an earlier node too."},
        {"a key with control bytes",
         "bitrate = 1\n\"\\u001B[2J" + std::string(100, 'k') + "\" = 1\n",
         "bus.toml:2: \\x1B[2J" + std::string(28, 'k') + "...: is not a key of a bus file."},
        {"a missing ip_details_json file", kNodeHead + "ip_details_json = \"no such.json\"\n",
         "bus.toml:4: ip_details_json: \"no such.json\" cannot be read: No such file or "
         "directory."},
        {"an ip_details_json folder", kNodeHead + "ip_details_json = \".\"\n",
         "bus.toml:4: ip_details_json: \".\" cannot be read: Is a directory."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FaultOf(c.toml), c.message);
    }
}

// A bus file that cannot be read names the system's reason.
TEST(BusFile, SaysWhyAFileCannotBeRead) {
    for (const auto& [file, reason] :
         {std::pair{kFolder / "no such.toml", "No such file or directory"},
          std::pair{kFolder, "Is a directory"}}) {
        try {
            vq::files::ReadBusFile(file);
            ADD_FAILURE() << "no fault";
        } catch (const BusFileError& fault) {
            EXPECT_EQ(fault.what(), file.string() + ": (file): cannot be read: " + reason + ".");
        }
    }
}

// A device whose info_kind is given twice, the last time as no text, is no CAN device (it once
// escaped as the JSON library's own fault).
TEST(IpDetailsNode, RefusesAnInfoKindThatIsNoText) {
    try {
        vq::files::ReadIpDetailsNode(
            R"([{"ifname":"can1","linkinfo":{"info_kind":"can","info_kind":{},"info_data":{}}}])",
            "can1.json");
        ADD_FAILURE() << "no fault";
    } catch (const BusFileError& fault) {
        EXPECT_EQ(fault.key(), "linkinfo") << fault.what();
    }
}
