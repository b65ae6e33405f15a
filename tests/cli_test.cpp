#include "cli/cli_app.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using vq::cli::kStatusFault;
using vq::cli::kStatusOk;
using vq::cli::kStatusRejected;

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

using Arguments = std::vector<const char*>;

CliRun RunCli(const Arguments& arguments, const std::string& input = "") {
    std::vector<const char*> argv{"vq824t-btr"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int status = vq::cli::RunCli(static_cast<int>(argv.size()), argv.data(), in, out, err);
    return {status, out.str(), err.str()};
}

std::string Joined(const Arguments& arguments) {
    std::string text;
    for (const char* argument : arguments) {
        text += text.empty() ? "" : " ";
        text += argument;
    }
    return text;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> CsvFields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream stream(line);
    for (std::string field; std::getline(stream, field, ',');) {
        fields.push_back(field);
    }
    return fields;
}

constexpr std::string_view kFirstLineAt16MHz500kBd =
    "->   BTR=7600   Baudrate real=500000   SP=50.00   Nb=16   NTseg1=7   NTseg2=8   (Tq=125 ns).";
constexpr std::string_view kTbitFaultLine = "error: Arithmetic overflow while computing the bit "
                                            "time (Tbit). The baud rate is too small to compute "
                                            "with.\n";

TEST(CliSingle, WritesTheWindowTexts) {
    const CliRun run = RunCli({"16", "500000"});
    EXPECT_EQ(run.status, kStatusOk);
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 2u + 11u);
    EXPECT_EQ(lines[0], "Tosc (ns): 63");
    EXPECT_EQ(lines[1], "Tbit (\xC2\xB5s): 2.000");
    EXPECT_EQ(lines[2], kFirstLineAt16MHz500kBd);
}

TEST(CliSingle, ReportsRangesFaultsAndUnreachableRates) {
    struct Case {
        Arguments arguments;
        int status;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {{"21", "500000"}, kStatusRejected, "", "Freq. must be in range ]0;20]\n"},
        {{"16", "0"}, kStatusRejected, "", "Baudrate must be in range ]0;1.000.000]\n"},
        {{"abc", "2e6"},
         kStatusRejected,
         "",
         "Freq. must be in range ]0;20]\nBaudrate must be in range ]0;1.000.000]\n"},
        {{"16", "1e-303"}, kStatusFault, "Tosc (ns): 63\n", std::string(kTbitFaultLine)},
        {{"1", "1000000"},
         kStatusOk,
         "Tosc (ns): 1000\nTbit (\xC2\xB5s): 1.000\nBaudrate unreachable\n",
         ""},
    };
    for (const Case& c : cases) {
        const CliRun run = RunCli(c.arguments);
        SCOPED_TRACE(Joined(c.arguments));
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

TEST(CliUsage, RejectsBadCommandLinesWithCli11Messages) {
    const Arguments commandLines[] = {
        {},
        {"16"},
        {"--batch", "16", "500000"},
        {"--format", "xml", "16", "500000"},
        {"--decode", "7600"},
        {"--decode", "7600", "16", "--batch"},
        {"--decode", "xyz", "16"},
        {"--decode", "0x", "16"},
        {"--decode", "17600", "16"},
        {"--unknown"},
    };
    for (const auto& arguments : commandLines) {
        const CliRun run = RunCli(arguments);
        SCOPED_TRACE(Joined(arguments));
        EXPECT_EQ(run.status, kStatusRejected);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("Run with --help for more information."), std::string::npos)
            << run.err;
    }
}

TEST(CliUsage, VersionAndHelp) {
    const CliRun version = RunCli({"--version"});
    EXPECT_EQ(version.status, kStatusOk);
    EXPECT_EQ(version.out, "vq824t-btr 1.00\n");

    const CliRun help = RunCli({"--help"});
    EXPECT_EQ(help.status, kStatusOk);
    EXPECT_NE(help.out.find("Exit status"), std::string::npos);
    EXPECT_NE(help.out.find("--batch"), std::string::npos);
}

TEST(CliBatch, WritesTheSingleFormsBlocksAndNeverStopsEarly) {
    const std::string input = "16 500000\n"
                              "\n"
                              "21 500000\n"
                              "16 1e-303\r\n"
                              "16\n"
                              "16 500000 7\n"
                              "  1\t1000000  \n"
                              "20 1000000";
    const CliRun batch = RunCli({"--batch"}, input);

    // Each pair's block is what the single form writes to both streams, then an empty line.
    auto block = [](const char* cpu, const char* baud) {
        const CliRun single = RunCli({cpu, baud});
        return single.out + single.err + "\n";
    };
    const std::string notAPair = "error: expected a CPU frequency and a baud rate\n\n";
    EXPECT_EQ(batch.out, block("16", "500000") + block("21", "500000") + block("16", "1e-303") +
                             notAPair + notAPair + block("1", "1000000") + block("20", "1000000"));
    EXPECT_EQ(batch.err, "");
    EXPECT_EQ(batch.status, kStatusFault);
}

TEST(CliBatch, ExitStatusIsTheLargestOfItsPairs) {
    const struct {
        std::string input;
        int status;
    } cases[] = {
        {"", kStatusOk},
        {"16 500000\n1 1000000\n", kStatusOk},
        {"16 500000\n21 500000\n", kStatusRejected},
        {"16 500000\nnot a pair\n", kStatusRejected},
        {"16 1e-303\n21 500000\n", kStatusFault},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunCli({"--batch"}, c.input).status, c.status) << c.input;
    }
}

TEST(CliRecords, JsonCarriesTheNumbersOfEachProposal) {
    const CliRun run = RunCli({"--format", "json", "20", "400000"});
    ASSERT_EQ(run.status, kStatusOk);
    const nlohmann::json records = nlohmann::json::parse(run.out);
    ASSERT_TRUE(records.is_array());
    EXPECT_EQ(records.size(), Lines(RunCli({"20", "400000"}).out).size() - 2);

    const nlohmann::json expectedFirst = {
        {"cpu_mhz", 20.0},
        {"baud_bd", 400000.0},
        {"tosc_ns", 50.0},
        {"tbit_us", 2.5},
        {"brp", 0},
        {"ntseg1", 16},
        {"ntseg2", 8},
        {"btr", "7F00"},
        {"baudrate_real", 400000.0},
        {"baudrate_error_percent", 0.0},
        {"sp", 68.0},
        {"nb", 25},
        {"tq_ns", 100.0},
    };
    EXPECT_EQ(records.at(0), expectedFirst);
    EXPECT_TRUE(records.at(0).at("brp").is_number_integer());
    EXPECT_TRUE(records.at(0).at("baudrate_real").is_number_float());
    // (real - wanted) / wanted * 100: 20 MHz / (2 * 2 * 12) = 416666.67 Bd is 25/6 % above
    // 400000 Bd, 20 MHz / (2 * 2 * 13) = 384615.38 Bd is 50/13 % below.
    EXPECT_EQ(records.at(1).at("btr"), "7201");
    EXPECT_NEAR(records.at(1).at("baudrate_error_percent").get<double>(), 25.0 / 6.0, 1e-9);
    EXPECT_EQ(records.at(2).at("btr"), "7301");
    EXPECT_NEAR(records.at(2).at("baudrate_error_percent").get<double>(), -50.0 / 13.0, 1e-9);
}

TEST(CliRecords, CsvHasTheJsonFieldsAndRoundTripValues) {
    const nlohmann::json records =
        nlohmann::json::parse(RunCli({"--format", "json", "16", "500000"}).out);
    const CliRun csv = RunCli({"--format", "csv", "16", "500000"});
    ASSERT_EQ(csv.status, kStatusOk);
    const std::vector<std::string> lines = Lines(csv.out);
    ASSERT_EQ(lines.size(), 1 + records.size());

    const std::vector<std::string> header = CsvFields(lines[0]);
    for (std::size_t row = 0; row < records.size(); ++row) {
        const std::vector<std::string> values = CsvFields(lines[row + 1]);
        ASSERT_EQ(values.size(), header.size());
        for (std::size_t column = 0; column < header.size(); ++column) {
            const nlohmann::json& expected = records[row].at(header[column]);
            const std::string& text = values[column];
            if (expected.is_string()) {
                const std::string quoted =
                    std::string(1, '"').append(expected.get<std::string>()) + '"';
                EXPECT_EQ(text, quoted);
                continue;
            }
            double value = 0;
            const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
            EXPECT_EQ(read.ptr, text.data() + text.size()) << text;
            EXPECT_EQ(value, expected.get<double>()) << header[column] << " = " << text;
        }
    }
    EXPECT_EQ(header.size(), records.at(0).size());
}

TEST(CliRecords, KeepOneDocumentWhenNothingOrPartIsFound) {
    const std::string csvHeader = Lines(RunCli({"--format", "csv", "16", "500000"}).out).at(0);
    const struct {
        Arguments arguments;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {{"--format", "json", "1", "1000000"}, kStatusOk, "[]\n", ""},
        {{"--format", "csv", "1", "1000000"}, kStatusOk, csvHeader + "\n", ""},
        {{"--format", "json", "16", "1e-303"}, kStatusFault, "[]\n", std::string(kTbitFaultLine)},
        {{"--format", "json", "21", "500000"},
         kStatusRejected,
         "[]\n",
         "Freq. must be in range ]0;20]\n"},
    };
    for (const auto& c : cases) {
        const CliRun run = RunCli(c.arguments);
        SCOPED_TRACE(Joined(c.arguments));
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

TEST(CliRecords, BatchWritesOneDocumentAndNumbersItsComplaints) {
    const std::string input = "16 500000\n\n21 500000\nfoo\n16 1e-303\n20 400000\n";
    const std::string complaints =
        "line 3: Freq. must be in range ]0;20]\n"
        "line 4: expected a CPU frequency and a baud rate\n"
        "line 5: " +
        std::string(kTbitFaultLine.substr(std::string_view("error: ").size()));
    const std::size_t proposals = 11 + 13;

    const CliRun json = RunCli({"--batch", "--format", "json"}, input);
    EXPECT_EQ(json.status, kStatusFault);
    EXPECT_EQ(json.err, complaints);
    const nlohmann::json records = nlohmann::json::parse(json.out);
    ASSERT_EQ(records.size(), proposals);
    EXPECT_EQ(records.front().at("cpu_mhz"), 16.0);
    EXPECT_EQ(records.back().at("cpu_mhz"), 20.0);

    const CliRun csv = RunCli({"--batch", "--format", "csv"}, input);
    EXPECT_EQ(csv.status, kStatusFault);
    EXPECT_EQ(csv.err, complaints);
    EXPECT_EQ(Lines(csv.out).size(), 1 + proposals);
}

TEST(CliDecode, ShowsTheFieldsOfARegisterValue) {
    const std::string fieldsOf7600 = "BTR: 7600\nBRP: 0\nSJW: 0\nNTseg1: 7\nNTseg2: 8\nNb: 16\n";
    for (const char* btr : {"7600", "0x7600", "0X7600"}) {
        const CliRun run = RunCli({"--decode", btr, "16"});
        EXPECT_EQ(run.status, kStatusOk);
        EXPECT_EQ(run.out,
                  fieldsOf7600 + "Tq (ns): 125\nBaudrate real (Bd): 500000\nSP (%): 50.00\n");
        EXPECT_EQ(run.err, "");
    }

    // BRP 0x3F and SJW 3 in the low byte; 3 MHz gives a period that is not whole.
    const CliRun run = RunCli({"--decode", "1aff", "3"});
    EXPECT_EQ(run.status, kStatusOk);
    EXPECT_EQ(run.out, "BTR: 1AFF\nBRP: 63\nSJW: 3\nNTseg1: 11\nNTseg2: 2\nNb: 14\n"
                       "Tq (ns): 42667\nBaudrate real (Bd): 1674\nSP (%): 85.71\n");
}

TEST(CliDecode, RejectsValuesThisModuleCannotTake) {
    const struct {
        const char* btr;
        const char* cpu;
    } cases[] = {
        {"8000", "16"}, // bit 15, and both segment fields 0
        {"1000", "16"}, // NTseg1 field 0
        {"0600", "16"}, // NTseg2 field 0
        {"F600", "16"}, // bit 15 only
        {"7600", "21"}, // the CPU frequency out of range
    };
    for (const auto& c : cases) {
        const CliRun run = RunCli({"--decode", c.btr, c.cpu});
        EXPECT_EQ(run.status, kStatusRejected) << c.btr;
        EXPECT_EQ(run.out, "") << c.btr;
        EXPECT_NE(run.err, "") << c.btr;
    }
    EXPECT_EQ(RunCli({"--decode", "7600", "21"}).err, "Freq. must be in range ]0;20]\n");
}

TEST(CliDecode, KeepsTheFieldsWhenTheComputationFaults) {
    // A denormal CPU frequency is in range but its period overflows.
    const CliRun run = RunCli({"--decode", "7600", "1e-310"});
    EXPECT_EQ(run.status, kStatusFault);
    EXPECT_EQ(run.out, "BTR: 7600\nBRP: 0\nSJW: 0\nNTseg1: 7\nNTseg2: 8\nNb: 16\n");
    EXPECT_EQ(run.err.rfind("error: Arithmetic overflow while computing the oscillator period", 0),
              0u)
        << run.err;
}

} // namespace
