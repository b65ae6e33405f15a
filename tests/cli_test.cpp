// The command line run in-process over in-memory streams: one table of named rows with the full
// expected output, run once with the input handed over whole and once one byte per read, and a
// few checks of the CSV and JSON records' structure.
#include "cli/answer_formats.h"
#include "cli/cli_app.h"
#include "cli/records/field_table.h"
#include "cli/result_writers.h"
#include "cli/run_host.h"
#include "cli/strict_number.h"
#include "engine/analysis/bus.h"
#include "engine/analysis/choice.h"
#include "engine/analysis/host_match.h"
#include "engine/model/timing.h"
#include "engine/search/bit_timing.h"
#include "runtime/conversions.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using vq::cli::kStatusFault;
using vq::cli::kStatusInputOutputFailure;
using vq::cli::kStatusOk;
using vq::cli::kStatusRejected;

// The largest std::size_t stands for no limit: on the bytes of one read, on the bytes a stream
// takes and on the number of writes. RunsEachCase also compares outCapacity with it to tell a row
// whose output can fail from one whose output cannot, so a real limit has to be some other value.
constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();

using Arguments = std::vector<const char*>;

// One run of the command line and what it must give. The streams can be made to fail: the input
// after its text, the output and the error stream once they hold some bytes.
struct CliCase {
    // The rows set their fields with designated initializers, which C++ accepts only in the order
    // of declaration: moving a field here stops the rows that set it together with a neighbour
    // from compiling. The name is what SCOPED_TRACE prints when a row fails, so it should stay
    // unique.
    std::string_view name{};
    // The arguments without the program's name, which RunCase puts in front. These are plain
    // pointers that own nothing: the rows give string literals, and a caller that builds an
    // argument in a std::string has to keep that string alive until the run has returned.
    Arguments arguments{};
    // May hold NUL bytes, as in batch_nul_bytes_are_no_blanks. That row passes the length 13 to
    // std::string, since a text taken from the literal alone would stop at its first NUL, after
    // one character.
    std::string input{};
    // A baud rate that cannot be reached is an answer and not an error, so the rows for 1 MHz and
    // 1000000 Bd keep this default. So does a batch that holds nothing but blank lines.
    int status = kStatusOk;
    // Compared in full, so a row that leaves it out states that nothing may reach standard output.
    // Where the output fails partway, it is the part taken before the failure:
    // full_output_decode_after_the_fields expects the register's fields and none of the figures.
    std::string out{};
    // Left out, it states that standard error stays silent. Where a batch's complaint goes depends
    // on the format: the text rows expect it in out, inside the pair's own block, while the csv,
    // json and c rows expect it here behind "line N: ".
    std::string err{};
    // With an empty input the very first read fails. The json row for that expects an empty
    // output, so not even the opening bracket of a document may be written before the input has
    // proved readable.
    int inputError = 0; // errno of a read after the input's text; 0: it ends
    // Counted in bytes. 0 makes the first write fail, and kDecode7600.size() lets exactly the
    // decoded fields through and fails the write after them. Any limit here also keeps
    // RunsEachCase from running the row a second time byte by byte.
    std::size_t outCapacity = kUnlimited;
    // The error number decides whether the user is told: ENOSPC, the default, gives the message in
    // kFullDevice, while EPIPE means that the reader has gone and the row closed_pipe_ends_quietly
    // expects no message. Both end with kStatusInputOutputFailure.
    int outError = ENOSPC; // errno of a write beyond outCapacity
    // With 0 the complaint itself cannot be written. The row failed_error_stream gives 21 MHz,
    // which would be rejected, and expects kStatusInputOutputFailure instead: the lost message
    // outranks the reason for it.
    std::size_t errCapacity = kUnlimited;
    // An upper bound, compared with EXPECT_LE, so rows that leave it out pass with any number of
    // writes. The row with 1000 bad lines sets it to 1 and so fails if each complaint is written
    // on its own.
    std::size_t mostErrWrites = kUnlimited; // the input handed over whole
};

// RunCase fills this by position from a brace list, so the order of these members has to match its
// return statement. The two texts are neighbours of the same type: swapping them would still
// compile and exchange the streams in the comparisons.
struct CliRun {
    int status;
    std::string out;
    std::string err;
    std::size_t errWrites;
};

// Runs the program's entry function inside the test process with streams held in memory, so a row
// needs no child process and can choose the size of a read or make a stream fail. The expected
// values in the case are not looked at here; the caller compares them with the result.
CliRun RunCase(const CliCase& c, std::size_t readSize = kUnlimited) {
    // argv[0] is the program's name, which the usage line and the start of each message show. The
    // tests spell that name out themselves, in Messages, in Line and in the help's usage lines, so
    // a change here alone would not be enough.
    std::vector<const char*> argv{"vq824t-btr"};
    // Only the pointers are copied, so the texts they point to have to outlive the call below. The
    // list gets no closing null pointer as main's argv has: its end is known from the count alone.
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    // A small readSize cuts the input at places the text does not suggest: with 1, the two bytes
    // of a CR LF and the three of a byte-order mark come in separate reads. The error number takes
    // effect after the last byte of the text.
    vq::cli::TextInput in(c.input, readSize, c.inputError);
    vq::cli::TextOutput out(c.outCapacity, c.outError);
    // No error number is passed, unlike for the output: once standard error has failed there is no
    // stream left to explain it on, so the row for this looks at the status alone.
    vq::cli::TextOutput err(c.errCapacity);
    // Takes the count as an int, as main does, hence the cast from the vector's size. The streams
    // are passed in as objects of this function, which is what lets the next line read what was
    // written to them.
    const int status = vq::cli::RunCli(static_cast<int>(argv.size()), argv.data(), in, out, err);
    // The texts are copied out because the streams end with this function. The order is that of
    // CliRun's members.
    return {status, out.text, err.text, err.writes};
}

// Declared ahead of its definition because the test of the help, further up than the definition,
// splits the help text with it.
std::vector<std::string> Lines(const std::string& text);

// Each line of `lines` as the program's message: behind its name.
std::string Messages(const std::string& lines) {
    // Builds a new text, since each line gets longer. Empty input gives an empty text, because the
    // loop does not run at all.
    std::string messages;
    // Has no step of its own: start moves to the end of the line just copied. That end lies at
    // least one character further on, which is what makes the loop finish.
    for (std::size_t start = 0; start < lines.size();) {
        // The end is one past the line feed. Without a last line feed find gives npos, and the
        // minimum falls back to the last character: for "a\nbc" the first end is 1 + 1 = 2, the
        // second min(npos, 3) + 1 = 4, the size. The subtraction cannot wrap, as the loop runs
        // only while the text has characters left.
        const std::size_t end = std::min(lines.find('\n', start), lines.size() - 1) + 1;
        // Copies the line with its line feed, so the results of functions such as CpuRange and
        // BaudRange can be joined first and given their prefixes in one call: two joined
        // complaints come out as two prefixed lines.
        messages.append("vq824t-btr: ").append(lines, start, end - start);
        start = end;
    }
    return messages;
}

// What a batch's message in a text block starts with.
std::string Line(int number) {
    return "vq824t-btr: line " + std::to_string(number) + ": ";
}

// A run for tests that look at the result in their own way instead of giving it in a row. The case
// built here keeps the default expectations, and they have no effect, since RunCase does not
// compare. Its streams do not fail and its input is handed over whole.
CliRun RunArguments(const Arguments& arguments, std::string input = "") {
    return RunCase(CliCase{.arguments = arguments, .input = std::move(input)});
}

// The strings from here on are set up at run time in the order they are written, and kCases copies
// them, so they have to stay above it. A setting needs 16 MHz / (2 * (BRP + 1) * 500000) quanta:
// 16 for BRP 0 and 8 for BRP 1, while BRP 2 gives no whole number. The 62.5 ns period is shown as
// 63. The micro sign is two UTF-8 bytes; the "s" after it is no hexadecimal digit, so the escape
// ends there.
const std::string k16MHz500000Bd =
    "Tosc (ns): 63\n"
    "Tbit (\xC2\xB5s): 2.000\n"
    "->   BTR=7600   Baudrate real=500000   SP=50.00   Nb=16   NTseg1=7   NTseg2=8   (Tq=125 ns).\n"
    "->   BTR=6700   Baudrate real=500000   SP=56.25   Nb=16   NTseg1=8   NTseg2=7   (Tq=125 ns).\n"
    "->   BTR=5800   Baudrate real=500000   SP=62.50   Nb=16   NTseg1=9   NTseg2=6   (Tq=125 ns).\n"
    "->   BTR=4900   Baudrate real=500000   SP=68.75   Nb=16   NTseg1=10   NTseg2=5   (Tq=125 "
    "ns).\n"
    "->   BTR=3A00   Baudrate real=500000   SP=75.00   Nb=16   NTseg1=11   NTseg2=4   (Tq=125 "
    "ns).\n"
    "->   BTR=2B00   Baudrate real=500000   SP=81.25   Nb=16   NTseg1=12   NTseg2=3   (Tq=125 "
    "ns).\n"
    "->   BTR=1C00   Baudrate real=500000   SP=87.50   Nb=16   NTseg1=13   NTseg2=2   (Tq=125 "
    "ns).\n"
    "->   BTR=4101   Baudrate real=500000   SP=37.50   Nb=8   NTseg1=2   NTseg2=5   (Tq=250 ns).\n"
    "->   BTR=3201   Baudrate real=500000   SP=50.00   Nb=8   NTseg1=3   NTseg2=4   (Tq=250 ns).\n"
    "->   BTR=2301   Baudrate real=500000   SP=62.50   Nb=8   NTseg1=4   NTseg2=3   (Tq=250 ns).\n"
    "->   BTR=1401   Baudrate real=500000   SP=75.00   Nb=8   NTseg1=5   NTseg2=2   (Tq=250 ns).\n";
// 20 MHz / (2 * 1000000) is 10 quanta for BRP 0; BRP 1 would leave 5, below the 8 that the list
// starts at. One quantum is the synchronisation segment, so NTseg1 + NTseg2 = 9 in each line. 6100
// reads as NTseg2 6 + 1 = 7 and NTseg1 1 + 1 = 2, which samples at (1 + 2) / 10 = 30 %.
const std::string k20MHz1000000Bd = "Tosc (ns): 50\n"
                                    "Tbit (\xC2\xB5s): 1.000\n"
                                    "->   BTR=6100   Baudrate real=1000000   SP=30.00   Nb=10   "
                                    "NTseg1=2   NTseg2=7   (Tq=100 ns).\n"
                                    "->   BTR=5200   Baudrate real=1000000   SP=40.00   Nb=10   "
                                    "NTseg1=3   NTseg2=6   (Tq=100 ns).\n"
                                    "->   BTR=4300   Baudrate real=1000000   SP=50.00   Nb=10   "
                                    "NTseg1=4   NTseg2=5   (Tq=100 ns).\n"
                                    "->   BTR=3400   Baudrate real=1000000   SP=60.00   Nb=10   "
                                    "NTseg1=5   NTseg2=4   (Tq=100 ns).\n"
                                    "->   BTR=2500   Baudrate real=1000000   SP=70.00   Nb=10   "
                                    "NTseg1=6   NTseg2=3   (Tq=100 ns).\n"
                                    "->   BTR=1600   Baudrate real=1000000   SP=80.00   Nb=10   "
                                    "NTseg1=7   NTseg2=2   (Tq=100 ns).\n";
// 1 MHz / (2 * 1000000) is half a quantum per bit, so no setting exists. The two periods are still
// written before the verdict, and the status stays 0.
const std::string k1MHz1000000Bd =
    "Tosc (ns): 1000\nTbit (\xC2\xB5s): 1.000\nBaudrate unreachable\n";
// Takes the number as a message quotes it, not as it was typed: a text of 40 digits is shown as
// its first 32 characters and three dots. The brackets mean that 0 is excluded and 20 is allowed.
// The line feed at the end lets another message follow directly.
std::string CpuRange(const std::string& text) {
    return "CPU_MHZ " + text + " is out of range ]0;20]\n";
}
// The text is repeated as typed, so "2e6" stays "2e6" and is not turned into 2000000. When the CPU
// frequency is out of range too, both complaints are expected, this one second.
std::string BaudRange(const std::string& text) {
    return "BAUD_BD " + text + " is out of range ]0;1000000]\n";
}
// A fault and not a range error, since the rate is above 0: 1e-303 Bd is a bit time of 1e309
// microseconds, more than a double can hold (about 1.8e308). The oscillator period is worked out
// before that, so a text block still shows its "Tosc" line above this message.
const std::string kTbitFault = "Arithmetic overflow while computing the bit time (Tbit). The baud "
                               "rate is too small to compute with.\n";
// Covers a batch line with too few and with too many words: "16" and "16 500000 7" both get it, as
// does one word that is no number. A blank line is skipped without a message but still counts as a
// line.
const std::string kNotAPair = "expected a CPU frequency and a baud rate\n";
// Starts with the closing quotation mark: the row gives "CPU_MHZ \"" and the rejected text, then
// this. A comma, a unit or a NUL byte in the text leads here, while a proper number outside the
// range gets CpuRange's message.
const std::string kNotMegahertz = "\" is not a decimal number of MHz (such as 16 or 11.0592)\n";
// Starts with the closing quotation mark, like the message for the CPU frequency. The suffix is a
// single k or M directly behind the number, so "500k" is read and "500 kBd" is refused for its
// blank and its unit.
const std::string kNotBaud = "\" is not a decimal number of Bd (such as 500000, 500k or 1M)\n";
// The three columns before BTR are the place of the marks: the recommended row starts with an
// asterisk, a row whose margin is 0 or less has an exclamation mark in the second column. The BTR
// column shows the register with its largest SJW, as in 0x7FC0, not with SJW 1 as the text lists
// do.
const std::string kTableHeader = "   BTR     Rate (Bd)  Error %  Real SP %  Nb NTseg1 NTseg2  Tq "
                                 "(ns)  SJW max  Tolerance %  Margin %\n";
// Ends in a line feed. Rows for options that add columns cut that off with substr, add their names
// and end the line again. brp is the register's raw field, so 0x4101 has brp 1 and divides 16 MHz
// by 2 * (1 + 1) to a quantum of 250 ns; the host's column host_brp counts from 1 instead.
const std::string kCsvHeader =
    "cpu_mhz,baud_bd,tosc_ns,tbit_us,brp,ntseg1,ntseg2,btr,baudrate_real,baudrate_error_percent,"
    "sp,nb,tq_ns,sp_real_percent,prop_seg_tq,ps1_tq,ps2_tq,sjw_max_tq,btr_sjw_max,"
    "tolerance_percent,margin_percent,reference_budget_ppm,max_round_trip_ns,recommended,"
    "below_min_margin,below_reference\n";
// Follows the complaints about how options are given or combined. Complaints about the pair
// itself, such as a CPU frequency out of range or one that is no number, come without it.
const std::string kUsage = "Run with --help for more information.\n";
// The last cell of a row in the list of controllers, with the line feed that ends the row. The
// VQ824T's own row does not use it, because its quantum is made from half the clock that is given.
const std::string kCanClock = "CAN clock as ip -details reports it\n";
// The VQ824T at 16 MHz with 0x1C40 and an SJA1000 adapter at 8 MHz with 00 1C: both 500000 Bd
// at 87.5 %, the adapter's SJW 1 deciding the budget, 2 * 1 / (20 * 16) = 6250 ppm.
// One node whose name starts with control bytes (ESC, the C1 CSI, DEL) and runs past what a
// message quotes.
const std::string kControlNameBus = "bitrate = 500000\n[[node]]\nname = "
                                    "\"\\u001B[2J\\u009B\\u007F" +
                                    std::string(40, 'n') +
                                    "\"\ncontroller = \"vq824t\"\nclock_mhz = 16\nbtr = \"1C40\"\n";
const std::string kTwoNodeBus = "bitrate = 500000\n"
                                "[[node]]\n"
                                "name = \"gateway\"\n"
                                "controller = \"vq824t\"\n"
                                "clock_mhz = 16\n"
                                "btr = \"1C40\"\n"
                                "ppm = 0\n"
                                "delay_ns = 0\n"
                                "[[node]]\n"
                                "name = \"PC adapter\"\n"
                                "controller = \"sja1000\"\n"
                                "clock_mhz = 8\n"
                                "btr0 = \"00\"\n"
                                "btr1 = \"1C\"\n"
                                "ppm = 0\n"
                                "delay_ns = 0\n";
// The words after the colon are the system's own text for ENOSPC, so this fits rows that keep the
// default outError.
const std::string kFullDevice = "cannot write the results: No space left on device\n";
// Kept apart from the figures below because the program can deliver these lines without them: they
// come from the register alone. A CPU frequency too small to compute with, or an output that fills
// up right after them, leaves exactly this text.
const std::string kDecode7600 = "BTR: 7600\nBRP: 0\nSJW (tq): 1\nNTseg1: 7\nNTseg2: 8\nNb: 16\n";
// The figures that also need the clock: at 16 MHz a quantum is 2 * 62.5 = 125 ns, 16 of them make
// 2 microseconds or 500000 Bd, and the sample lies after 1 + 7 of the 16, at 50 %.
const std::string kDecode7600Figures = "Tq (ns): 125\nBaudrate real (Bd): 500000\nSP (%): 50.00\n";
// The rejected text is added behind it with its control bytes escaped. "0x" alone is refused for
// having no digit and "17600" for having five; the digits' case and that of the x do not matter,
// as the rows with "1aff" and "0X7600" show.
const std::string kNotABtr = "--decode: BTR_HEX must be 1 to 4 hexadecimal digits, with or "
                             "without 0x: ";
// Goes between "BTR=1000" and one of the two reasons below. The text was a readable hexadecimal
// number here, so this is a complaint about the value and not about the way it is written.
const std::string kInvalidBtr = " is not a valid setting of the VQ824T CAN module: ";
// The register stores the length less 1. 1000 has 0 in bits 8-11, so NTseg1 is 0 + 1 = 1, one
// short of the smallest length.
const std::string kNoNTseg1 = "NTseg1 (bits 8-11, plus 1) must be at least 2";
// 0600 has 0 in bits 12-14, so NTseg2 is 1, while its NTseg1 is 6 + 1 = 7 and passes. The two rows
// for invalid registers therefore each test one reason alone.
const std::string kNoNTseg2 = "NTseg2 (bits 12-14, plus 1) must be at least 2";

// To add a row, give a unique name and just the fields that differ from CliCase's defaults, in the
// order of their declaration. What is left out is still checked: no status means 0, and no out or
// err means that the stream stays empty. A row with input is run twice unless its output is
// limited, so its result must not depend on how the input is split. Complaints on standard error
// go through Messages for the program's name; a complaint inside a text batch is built with Line
// instead.
const CliCase kCases[] = {
    // One pair: the window's texts; the boxes' messages and faults on standard error.
    {.name = "baud_out_of_range",
     .arguments = {"16", "0"},
     .status = kStatusRejected,
     .err = Messages(BaudRange("0"))},
    {.name = "both_out_of_range",
     .arguments = {"-1", "2e6"},
     .status = kStatusRejected,
     .err = Messages(CpuRange("-1") + BaudRange("2e6"))},

    // Usage errors, in CLI11's words.
    {.name = "no_arguments",
     .arguments = {},
     .status = kStatusRejected,
     .err = Messages(
         "CPU_MHZ is required, unless --batch, --decode, --clocks, --controllers or --bus is "
         "given\n" +
         kUsage)},
    {.name = "pair_and_batch",
     .arguments = {"--batch", "16", "500000"},
     .status = kStatusRejected,
     .err = Messages("CPU_MHZ: does not go with --batch\n" + kUsage)},
    {.name = "unknown_format",
     .arguments = {"--format", "xml", "16", "500000"},
     .status = kStatusRejected,
     .err = Messages("--format: xml not in {text,csv,json,table,c}\n" + kUsage)},
    {.name = "unknown_option",
     .arguments = {"--unknown"},
     .status = kStatusRejected,
     .err = Messages("The following argument was not expected: --unknown\n" + kUsage)},
    {.name = "decode_without_cpu",
     .arguments = {"--decode", "7600"},
     .status = kStatusRejected,
     .err = Messages("--decode: At least 2 required but received 1\n" + kUsage)},
    {.name = "decode_and_batch",
     .arguments = {"--decode", "7600", "16", "--batch"},
     .status = kStatusRejected,
     .err = Messages("--batch: does not go with --decode\n" + kUsage)},
    {.name = "decode_names_the_extra_argument",
     .arguments = {"--decode", "7F3F", "20", "extra"},
     .status = kStatusRejected,
     .err = Messages("The following argument was not expected: extra\n" + kUsage)},
    {.name = "decode_names_extra_arguments_in_order",
     .arguments = {"--decode", "7F3F", "20", "extra", "more"},
     .status = kStatusRejected,
     .err = Messages("The following arguments were not expected: extra more\n" + kUsage)},
    {.name = "decode_not_hexadecimal",
     .arguments = {"--decode", "xyz", "16"},
     .status = kStatusRejected,
     .err = Messages(kNotABtr + "xyz\n" + kUsage)},
    // A text is quoted up to 32 characters, control bytes escaped, in CLI11's messages too.
    {.name = "decode_quotes_escaped_control_bytes",
     .arguments = {"--decode", "\x1B[2J\x7F", "16"},
     .status = kStatusRejected,
     .err = Messages(kNotABtr + "\\x1B[2J\\x7F\n" + kUsage)},
    {.name = "cpu_long_text_quoted_in_part",
     .arguments = {"1234567890123456789012345678901234567890", "500k"},
     .status = kStatusRejected,
     .err = Messages(CpuRange("12345678901234567890123456789012..."))},
    {.name = "unknown_format_escaped",
     .arguments = {"--format",
                   "\x9B"
                   "31m\xC2\x9B"
                   "31m\xFF",
                   "16", "500k"},
     .status = kStatusRejected,
     .err = Messages("--format: \\x9B31m\\xC2\\x9B31m\\xFF not in {text,csv,json,table,c}\n" +
                     kUsage)},
    {.name = "decode_prefix_only",
     .arguments = {"--decode", "0x", "16"},
     .status = kStatusRejected,
     .err = Messages(kNotABtr + "0x\n" + kUsage)},
    {.name = "decode_five_digits",
     .arguments = {"--decode", "17600", "16"},
     .status = kStatusRejected,
     .err = Messages(kNotABtr + "17600\n" + kUsage)},

    // Strict numbers: the whole argument is one number; a baud rate may end in k or M.
    {.name = "cpu_with_exponent", .arguments = {"1.6e1", "500000"}, .out = k16MHz500000Bd},
    {.name = "cpu_with_decimal_comma",
     .arguments = {"16,5", "500000"},
     .status = kStatusRejected,
     .err = Messages("CPU_MHZ \"16,5" + kNotMegahertz)},
    {.name = "baud_rate_with_unit_and_blank",
     .arguments = {"16", "500 kBd"},
     .status = kStatusRejected,
     .err = Messages("BAUD_BD \"500 kBd" + kNotBaud)},
    {.name = "cpu_in_hertz_gets_a_hint",
     .arguments = {"16000000", "500k"},
     .status = kStatusRejected,
     .err = Messages(CpuRange("16000000") + "the CPU frequency is in MHz: did you mean 16?\n")},
    {.name = "as_typed_reads_as_the_window",
     .arguments = {"--as-typed", "16MHz", "500000Bd"},
     .out = k16MHz500000Bd},
    {.name = "as_typed_reads_500k_as_500",
     .arguments = {"--as-typed", "1", "1000000k"},
     .out = k1MHz1000000Bd},
    // The window's boxes take 2 and 7 characters: "0.5" is typed as "0.".
    {.name = "as_typed_out_of_range_says_what_was_read",
     .arguments = {"--as-typed", "0.5", "1e7"},
     .status = kStatusRejected,
     .err = Messages("CPU_MHZ 0.5 reads as 0 (the box takes 2 characters), out of range ]0;20]\n"
                     "BAUD_BD 1e7 reads as 10000000, out of range ]0;1000000]\n")},
    {.name = "batch_is_strict",
     .arguments = {"--batch"},
     .input = "16 500k\n16MHz 500000\n",
     .status = kStatusRejected,
     .out = k16MHz500000Bd + "\n" + Line(2) + "CPU_MHZ \"16MHz" + kNotMegahertz + "\n"},
    {.name = "batch_as_typed",
     .arguments = {"--batch", "--as-typed"},
     .input = "16MHz 500000\n",
     .out = k16MHz500000Bd + "\n"},
    {.name = "decode_is_strict",
     .arguments = {"--decode", "7600", "16MHz"},
     .status = kStatusRejected,
     .err = Messages("CPU_MHZ \"16MHz" + kNotMegahertz)},

    // Options that shape records, and the formats they fit.
    {.name = "record_option_with_text_format",
     .arguments = {"--prop-delay", "250", "16", "500000"},
     .status = kStatusRejected,
     .err = Messages(
         "--prop-delay: shapes records only: use it with --format csv, json, table or c\n" +
         kUsage)},
    {.name = "sjw_without_c_format",
     .arguments = {"--format", "table", "--sjw", "2", "16", "500000"},
     .status = kStatusRejected,
     .err = Messages("--sjw: needs --format c\n" + kUsage)},
    {.name = "all_without_c_format",
     .arguments = {"--format", "csv", "--all", "16", "500000"},
     .status = kStatusRejected,
     .err = Messages("--all: needs --format c\n" + kUsage)},
    {.name = "negative_delay",
     .arguments = {"--format", "csv", "--prop-delay", "-1", "16", "500000"},
     .status = kStatusRejected,
     .err = Messages("--prop-delay: NS must be a decimal number of nanoseconds, 0 or more: -1\n" +
                     kUsage)},
    {.name = "sample_point_beyond_the_bit",
     .arguments = {"--format", "csv", "--sample-point", "100", "16", "500000"},
     .status = kStatusRejected,
     .err =
         Messages("--sample-point: PCT must be a decimal number of percent above 0 and below 100: "
                  "100\n" +
                  kUsage)},

    // The round trip by the bus's length and node delay: 2 * (40 * 5 + 150) = 700 ns, 6 quanta
    // of 125 ns (3 of 250 ns). Every rate is exact, so each setting keeps its margin while 1
    // quantum of phase segment 1 is left: 7600 up to 6 quanta (750 ns), (375 - 150) / 5 = 45 m;
    // 1C00 up to 12 (1500 ns), 120 m; 4101 up to 1 of 250 ns, less than the nodes' 300 ns.
    {.name = "bus_length_and_node_delay",
     .arguments = {"--format", "csv", "--bus-length", "40", "--node-delay", "150", "16", "500k"},
     .out =
         kCsvHeader.substr(0, kCsvHeader.size() - 1) + ",max_bus_length_m\n" +
         "16,500000,62.5,2,0,7,8,0x7600,500000,0,50,16,125,50,6,1,8,1,0x7600,0.25,0.25,5000,750,"
         "false,false,false,45\n"
         "16,500000,62.5,2,0,8,7,0x6700,500000,0,56.25,16,125,56.25,6,2,7,2,0x6740,"
         "0.4975124378109453,0.4975124378109453,6250,875,false,false,false,57.5\n"
         "16,500000,62.5,2,0,9,6,0x5800,500000,0,62.5,16,125,62.5,6,3,6,3,0x5880,"
         "0.7425742574257426,0.7425742574257426,6250,1000,false,false,false,70\n"
         "16,500000,62.5,2,0,10,5,0x4900,500000,0,68.75,16,125,68.75,6,4,5,4,0x49C0,"
         "0.9852216748768473,0.9852216748768473,6250,1125,false,false,false,82.5\n"
         "16,500000,62.5,2,0,11,4,0x3A00,500000,0,75,16,125,75,6,5,4,4,0x3AC0,"
         "0.9803921568627451,0.9803921568627451,6250,1250,false,false,false,95\n"
         "16,500000,62.5,2,0,12,3,0x2B00,500000,0,81.25,16,125,81.25,6,6,3,3,0x2B80,"
         "0.7317073170731708,0.7317073170731708,6250,1375,false,false,false,107.5\n"
         "16,500000,62.5,2,0,13,2,0x1C00,500000,0,87.5,16,125,87.5,6,7,2,2,0x1C40,"
         "0.48543689320388345,0.48543689320388345,6250,1500,true,false,false,120\n"
         "16,500000,62.5,2,1,2,5,0x4101,500000,0,37.5,8,250,37.5,3,-1,5,,,,,,250,false,false,false,"
         "\n"
         "16,500000,62.5,2,1,3,4,0x3201,500000,0,50,8,250,50,3,0,4,,,,,,500,false,false,false,20\n"
         "16,500000,62.5,2,1,4,3,0x2301,500000,0,62.5,8,250,62.5,3,1,3,1,0x2301,"
         "0.49504950495049505,0.49504950495049505,6250,750,false,false,false,45\n"
         "16,500000,62.5,2,1,5,2,0x1401,500000,0,75,8,250,75,3,2,2,2,0x1441,"
         "0.9803921568627451,0.9803921568627451,6250,1000,false,false,false,70\n"},
    {.name = "bus_length_without_node_delay",
     .arguments = {"--format", "csv", "--bus-length", "40", "16", "500k"},
     .status = kStatusRejected,
     .err = Messages("--bus-length: needs --node-delay\n" + kUsage)},
    {.name = "node_delay_without_bus_length",
     .arguments = {"--format", "json", "--node-delay", "150", "16", "500k"},
     .status = kStatusRejected,
     .err = Messages("--node-delay: needs --bus-length\n" + kUsage)},
    {.name = "bus_length_with_prop_delay",
     .arguments = {"--format", "csv", "--bus-length", "40", "--node-delay", "150", "--prop-delay",
                   "700", "16", "500k"},
     .status = kStatusRejected,
     .err = Messages("--bus-length: does not go with --prop-delay: give the round trip one way\n" +
                     kUsage)},
    {.name = "negative_bus_length",
     .arguments = {"--format", "csv", "--bus-length", "-1", "--node-delay", "150", "16", "500k"},
     .status = kStatusRejected,
     .err = Messages("--bus-length: M must be a whole number of metres from 0 to 10000: -1\n" +
                     kUsage)},
    {.name = "node_delay_not_a_whole_number",
     .arguments = {"--format", "csv", "--bus-length", "40", "--node-delay", "1.5", "16", "500k"},
     .status = kStatusRejected,
     .err = Messages(
         "--node-delay: NS must be a whole number of nanoseconds from 0 to 10000: 1.5\n" + kUsage)},
    {.name = "node_delay_no_number",
     .arguments = {"--format", "csv", "--bus-length", "40", "--node-delay", "fast", "16", "500k"},
     .status = kStatusRejected,
     .err =
         Messages("--node-delay: NS must be a whole number of nanoseconds from 0 to 10000: fast\n" +
                  kUsage)},
    {.name = "bus_length_beyond_the_window",
     .arguments = {"--format", "csv", "--bus-length", "10001", "--node-delay", "0", "16", "500k"},
     .status = kStatusRejected,
     .err = Messages("--bus-length: M must be a whole number of metres from 0 to 10000: 10001\n" +
                     kUsage)},
    {.name = "bus_length_with_the_window_texts",
     .arguments = {"--bus-length", "40", "--node-delay", "150", "16", "500k"},
     .status = kStatusRejected,
     .err = Messages(
         "--bus-length: shapes records only: use it with --format csv, json, table or c\n" +
         kUsage)},
    // 1C40 keeps its own SJW 2 at every split: ps1 1 at 12 quanta of 125 ns still tolerates
    // min(1 / 412, 2 / 320), so 1500 ns; at 400 ns per node (750 - 400) / 5 = 70 m, and at 751 ns
    // not even the two nodes' 1502 ns fit.
    {.name = "decode_with_bus_length",
     .arguments = {"--decode", "1C40", "16", "--format", "csv", "--bus-length", "10",
                   "--node-delay", "400"},
     .out = "cpu_mhz,baud_bd,brp,ntseg1,ntseg2,btr,baudrate_real,baudrate_error_percent,nb,tq_ns,"
            "sp_real_percent,prop_seg_tq,ps1_tq,ps2_tq,sjw_tq,tolerance_percent,margin_percent,"
            "reference_budget_ppm,max_round_trip_ns,max_bus_length_m\n"
            "16,,0,13,2,0x1C40,500000,,16,125,87.5,8,5,2,2,0.48543689320388345,,6250,1500,70\n"},
    {.name = "decode_whose_round_trip_holds_no_two_nodes",
     .arguments = {"--decode", "1C40", "16", "--format", "json", "--bus-length", "0",
                   "--node-delay", "751"},
     .out = "[\n{\"cpu_mhz\":16.0,\"baud_bd\":null,\"brp\":0,\"ntseg1\":13,\"ntseg2\":2,"
            "\"btr\":\"0x1C40\",\"baudrate_real\":500000.0,\"baudrate_error_percent\":null,"
            "\"nb\":16,\"tq_ns\":125.0,\"sp_real_percent\":87.5,\"prop_seg_tq\":13,\"ps1_tq\":0,"
            "\"ps2_tq\":2,\"sjw_tq\":2,\"tolerance_percent\":null,\"margin_percent\":null,"
            "\"reference_budget_ppm\":null,\"max_round_trip_ns\":1500.0,\"max_bus_length_m\":null}"
            "\n]\n",
     .err = Messages("warning: SJW 2 quanta exceeds phase segment 1 (0 quanta)\n")},

    // Paste-ready C: the worked examples' recommended settings, at their largest SJW.
    {.name = "c_16MHz_500000Bd",
     .arguments = {"--format", "c", "16", "500k"},
     .out =
         "/* VQ824T CAN bit timing at 16 MHz: 500000 Bd (0 % off 500000 Bd), sample point "
         "87.50 %,\n   Nb 16, Tq 125 ns, SJW 2, oscillator tolerance +/-0.49 %,\n"
         "   margin 0.49 %,\n   propagation delay assumed 0 ns (an upper bound for a real bus) */\n"
         "#define VQ824T_CAN_BTR 0x1C40u\n"
         "#define VQ824T_CAN_BTR_LOW 0x40u  /* bits 0-7: SJW and BRP */\n"
         "#define VQ824T_CAN_BTR_HIGH 0x1Cu /* bits 8-15: time segments */\n"},
    {.name = "c_16MHz_500000Bd_sjw_1",
     .arguments = {"--format", "c", "--sjw", "1", "16", "500k"},
     .out =
         "/* VQ824T CAN bit timing at 16 MHz: 500000 Bd (0 % off 500000 Bd), sample point "
         "87.50 %,\n   Nb 16, Tq 125 ns, SJW 1, oscillator tolerance +/-0.31 %,\n"
         "   margin 0.31 %,\n   propagation delay assumed 0 ns (an upper bound for a real bus) */\n"
         "#define VQ824T_CAN_BTR 0x1C00u\n"
         "#define VQ824T_CAN_BTR_LOW 0x00u  /* bits 0-7: SJW and BRP */\n"
         "#define VQ824T_CAN_BTR_HIGH 0x1Cu /* bits 8-15: time segments */\n"},
    {.name = "c_sjw_above_the_limit",
     .arguments = {"--format", "c", "--sjw", "3", "16", "500k"},
     .status = kStatusRejected,
     .err = Messages("--sjw 3 is above the largest SJW of BTR=1C00 (2 quanta)\n")},
    {.name = "c_unreachable",
     .arguments = {"--format", "c", "1", "1M"},
     .out = "/* VQ824T CAN bit timing at 1 MHz, 1000000 Bd: Baudrate unreachable */\n"},
    {.name = "c_nothing_usable_on_a_long_bus",
     .arguments = {"--format", "c", "--prop-delay", "100000", "16", "500k"},
     .out = "/* VQ824T CAN bit timing at 16 MHz, 500000 Bd: no usable setting */\n"},
    {.name = "c_standard_rates_that_take_the_sjw",
     .arguments = {"--format", "c", "--sjw", "3", "1"},
     .status = kStatusRejected,
     .out =
         "/* VQ824T CAN bit timing at 1 MHz: 20000 Bd (0 % off 20000 Bd), sample point 68.00 "
         "%,\n   Nb 25, Tq 2000 ns, SJW 3, oscillator tolerance +/-0.6 %,\n"
         "   margin 0.6 %,\n   propagation delay assumed 0 ns (an upper bound for a real bus) */\n"
         "#define VQ824T_CAN_BTR 0x7F80u\n"
         "#define VQ824T_CAN_BTR_LOW 0x80u  /* bits 0-7: SJW and BRP */\n"
         "#define VQ824T_CAN_BTR_HIGH 0x7Fu /* bits 8-15: time segments */\n\n"
         "/* VQ824T CAN bit timing at 1 MHz, 100000 Bd: Baudrate unreachable */\n\n"
         "/* VQ824T CAN bit timing at 1 MHz, 125000 Bd: Baudrate unreachable */\n\n"
         "/* VQ824T CAN bit timing at 1 MHz, 250000 Bd: Baudrate unreachable */\n\n"
         "/* VQ824T CAN bit timing at 1 MHz, 500000 Bd: Baudrate unreachable */\n\n"
         "/* VQ824T CAN bit timing at 1 MHz, 800000 Bd: Baudrate unreachable */\n\n"
         "/* VQ824T CAN bit timing at 1 MHz, 1000000 Bd: Baudrate unreachable */\n\n",
     .err = Messages("10000 Bd: --sjw 3 is above the largest SJW of BTR=1604 (2 quanta)\n"
                     "50000 Bd: --sjw 3 is above the largest SJW of BTR=1600 (2 quanta)\n")},
    {.name = "c_batch_complaints_by_line",
     .arguments = {"--batch", "--format", "c", "--sjw", "4"},
     .input = "16 500k\n1 1M\n",
     .status = kStatusRejected,
     .out = "/* VQ824T CAN bit timing at 1 MHz, 1000000 Bd: Baudrate unreachable */\n\n",
     .err = Messages("line 1: --sjw 4 is above the largest SJW of BTR=1C00 (2 quanta)\n")},

    // The table: the propagation delay assumed, the recommended line, margins at or below 0.
    {.name = "table_20MHz_400000Bd_one_exact_line",
     .arguments = {"--format", "table", "--max-error", "3.9", "20", "400k"},
     .out = "CPU 20 MHz, wanted 400000 Bd, sample point aimed at 87.5 %\n"
            "Propagation delay assumed: 0 ns (not given: tolerances are upper bounds)\n" +
            kTableHeader +
            "*  0x7FC0     400000     0.00      68.00  25     16      8      100        4      "
            "   0.80      0.80\n"
            " ! 0x73C1     384615    -3.85      38.46  13      4      8      200        4      "
            "   1.24     -2.60\n"
            " ! 0x55C1     384615    -3.85      53.85  13      6      6      200        4      "
            "   1.54     -2.31\n"
            " ! 0x37C1     384615    -3.85      69.23  13      8      4      200        4      "
            "   1.21     -2.63\n"
            " ! 0x1941     384615    -3.85      84.62  13     10      2      200        2      "
            "   0.60     -3.25\n"
            "BTR with SJW = SJW max; * recommended, ! margin at or below 0\n"},
    // 44CA is the one setting with a margin, but 1.55 % off: more than twice a standard
    // 50000 Bd node's 1 / 320 (0.63 %). The table says so under its marks.
    {.name = "table_12288kHz_50000Bd_below_the_reference",
     .arguments = {"--format", "table", "--max-error", "1.6", "12.288", "50k"},
     .out = "CPU 12.288 MHz, wanted 50000 Bd, sample point aimed at 87.5 %\n"
            "Propagation delay assumed: 0 ns (not given: tolerances are upper bounds)\n" +
            kTableHeader +
            " ! 0x714A      50777     1.55      27.27  11      2      8  1790.36        2      "
            "   0.74     -0.81\n"
            " ! 0x628A      50777     1.55      36.36  11      3      7  1790.36        3      "
            "   1.10     -0.45\n"
            " ! 0x53CA      50777     1.55      45.45  11      4      6  1790.36        4      "
            "   1.46     -0.09\n"
            "*  0x44CA      50777     1.55      54.55  11      5      5  1790.36        4      "
            "   1.81      0.26\n"
            " ! 0x35CA      50777     1.55      63.64  11      6      4  1790.36        4      "
            "   1.44     -0.11\n"
            " ! 0x268A      50777     1.55      72.73  11      7      3  1790.36        3      "
            "   1.07     -0.48\n"
            " ! 0x174A      50777     1.55      81.82  11      8      2  1790.36        2      "
            "   0.71     -0.84\n"
            "BTR with SJW = SJW max; * recommended, ! margin at or below 0\n"
            "* is not for a typical bus: +1.55 % off: more than the 0.63 % that it and a standard "
            "50000 Bd node\n"
            "  can absorb together, even with perfect oscillators as --ppm 0 assumes\n"},
    // 11.0592 MHz / 500000 Bd: 0.54 % fast leaves 6250 - 5382 = 868 ppm beside a standard
    // node, room for two oscillators of 400 ppm but not of 1000.
    {.name = "c_below_the_reference_at_ppm_1000",
     .arguments = {"--format", "c", "--ppm", "1000", "11.0592", "500k"},
     .out = "/* Not for a typical bus: +0.54 % off: more than the 0.43 % that it and a standard "
            "500000 Bd node\n"
            "   can absorb together beside oscillators 1000 ppm off each as --ppm 1000 assumes. "
            "*/\n"
            "/* VQ824T CAN bit timing at 11.0592 MHz: 502691 Bd (0.54 % off 500000 Bd), sample "
            "point 81.82 %,\n"
            "   Nb 11, Tq 180.84 ns, SJW 2, oscillator tolerance +/-0.71 %,\n"
            "   margin 0.17 %,\n"
            "   propagation delay assumed 0 ns (an upper bound for a real bus) */\n"
            "#define VQ824T_CAN_BTR 0x1740u\n"
            "#define VQ824T_CAN_BTR_LOW 0x40u  /* bits 0-7: SJW and BRP */\n"
            "#define VQ824T_CAN_BTR_HIGH 0x17u /* bits 8-15: time segments */\n"},
    {.name = "table_unreachable",
     .arguments = {"--format", "table", "--prop-delay", "250", "1", "1M"},
     .out = "CPU 1 MHz, wanted 1000000 Bd, sample point aimed at 75 %\n"
            "Propagation delay assumed: 250 ns\nBaudrate unreachable\n"},

    // Standard rates: the recommended setting for each.
    {.name = "standard_rates_at_1MHz",
     .arguments = {"1"},
     .out = "10000 Bd: BTR 0x1644, error 0 %, SP 80.00 %, margin 0.78 %\n"
            "20000 Bd: BTR 0x7FC0, error 0 %, SP 68.00 %, margin 0.8 %\n"
            "50000 Bd: BTR 0x1640, error 0 %, SP 80.00 %, margin 0.78 %\n"
            "100000 Bd: unreachable\n125000 Bd: unreachable\n250000 Bd: unreachable\n"
            "500000 Bd: unreachable\n800000 Bd: unreachable\n1000000 Bd: unreachable\n"},
    {.name = "standard_rates_long_bus",
     .arguments = {"--prop-delay", "20000", "16"},
     .out = "10000 Bd: BTR 0x1C71, error 0 %, SP 87.50 %, margin 0.49 %\n"
            "20000 Bd: BTR 0x1C58, error 0 %, SP 87.50 %, margin 0.49 %\n"
            "50000 Bd: no usable setting\n"
            "100000 Bd: no usable setting\n125000 Bd: no usable setting\n"
            "250000 Bd: no usable setting\n500000 Bd: no usable setting\n"
            "800000 Bd: no usable setting\n1000000 Bd: no usable setting\n"},
    {.name = "standard_rates_out_of_range",
     .arguments = {"16000000"},
     .status = kStatusRejected,
     .err = Messages(CpuRange("16000000") + "the CPU frequency is in MHz: did you mean 16?\n")},

    // The clock finder: the clocks with more rates of tier 1 first. 19 MHz reaches 500000 Bd
    // exactly (38 clocks per bit) but 1000000 Bd 5 % off, 19.5 MHz both 2.5 % off: the one
    // sound rate puts 19 MHz first, though its worst rate is the more off.
    {.name = "clocks_over_a_range",
     .arguments = {"--clocks", "1M", "500k", "--clock-range", "19", "20", "0.5"},
     .out = "20 MHz: 1000000 Bd: BTR 0x2580, error 0 %, SP 70.00 %, margin 1.18 %; 500000 Bd: "
            "BTR 0x2F80, error 0 %, SP 85.00 %, margin 0.58 %\n"
            "19 MHz: 1000000 Bd: BTR 0x1640, error -5 %, SP 80.00 %, margin -4.22 % (no margin) "
            "(not for a typical bus: -5.00 % off: more than the 1.25 % that it and a standard "
            "1000000 Bd node can absorb together, even with perfect oscillators as --ppm 0 "
            "assumes); 500000 Bd: BTR 0x1F40, error 0 %, SP 89.47 %, margin 0.41 %\n"
            "19.5 MHz: 1000000 Bd: BTR 0x2580, error -2.5 %, SP 70.00 %, margin -1.32 % (no "
            "margin) (not for a typical bus: -2.50 % off: more than the 1.25 % that it and a "
            "standard 1000000 Bd node can absorb together, even with perfect oscillators as "
            "--ppm 0 assumes); 500000 Bd: BTR 0x3EC0, error -2.5 %, SP 80.00 %, margin -1.72 % "
            "(no margin) (not for a typical bus: -2.50 % off: more than the 0.63 % that it and a "
            "standard 500000 Bd node can absorb together, even with perfect oscillators as "
            "--ppm 0 assumes)\n"},
    {.name = "clocks_csv",
     .arguments = {"--format", "csv", "--clocks", "1M", "--clock-range", "19.5", "20", "0.5"},
     .out = "cpu_mhz,serves_every_rate,largest_error_percent,baud_bd,btr,baudrate_error_percent,"
            "sp_real_percent,margin_percent,reference_budget_ppm,btr_sjw_max,below_min_margin,"
            "below_reference\n"
            "20,true,0,1000000,0x2500,0,70,1.1811023622047243,12500,0x2580,false,false\n"
            "19.5,false,2.5,1000000,0x2500,-2.5,70,-1.3188976377952757,-12500,0x2580,false,"
            "true\n"},
    {.name = "clocks_json_unreachable",
     .arguments = {"--format", "json", "--clocks", "1M", "--clock-range", "1", "1", "1"},
     .out = "[\n{\"cpu_mhz\":1.0,\"serves_every_rate\":false,\"largest_error_percent\":null,"
            "\"baud_bd\":1000000.0,\"btr\":null,\"baudrate_error_percent\":null,"
            "\"sp_real_percent\":null,\"margin_percent\":null,\"reference_budget_ppm\":null,"
            "\"btr_sjw_max\":null,\"below_min_margin\":false,\"below_reference\":false}\n]\n"},
    {.name = "clocks_rate_is_no_number",
     .arguments = {"--clocks", "1Mbit"},
     .status = kStatusRejected,
     .err = Messages("--clocks: RATE must be a baud rate in ]0;1000000] (such as 500000 or 500k): "
                     "1Mbit\n" +
                     kUsage)},
    {.name = "clock_range_beyond_20MHz",
     .arguments = {"--clocks", "1M", "--clock-range", "19", "21", "1"},
     .status = kStatusRejected,
     .err = Messages("--clock-range: FROM and TO must lie in ]0;20] MHz\n" + kUsage)},
    {.name = "clock_range_without_step",
     .arguments = {"--clocks", "1M", "--clock-range", "1", "2", "0"},
     .status = kStatusRejected,
     .err =
         Messages("--clock-range: A clock range needs FROM <= TO and a STEP above 0.\n" + kUsage)},
    {.name = "clocks_beyond_the_most_choices",
     .arguments = {"--clocks", "500k", "1M", "--clock-range", "0.0001", "20", "0.0001"},
     .status = kStatusRejected,
     .err = Messages(
         "--clock-range: 200000 clocks x 2 rates are more than the 200000 choices the clock "
         "finder makes: take fewer clocks (a larger STEP) or rates\n" +
         kUsage)},
    {.name = "clocks_as_a_table",
     .arguments = {"--format", "table", "--clocks", "1M"},
     .status = kStatusRejected,
     .err = Messages("--format: --clocks writes text, csv or json\n" + kUsage)},

    // Register values.
    {.name = "decode_7600",
     .arguments = {"--decode", "7600", "16"},
     .out = kDecode7600 + kDecode7600Figures +
            "Segments (tq): prop 0, ps1 7, ps2 8\nTolerance (%): 0.31\n"},
    // 300 ns is 2.4 quanta of 125 ns: 3 of them go to the propagation segment.
    {.name = "decode_with_prefix_rate_and_delay",
     .arguments = {"--decode", "0X7600", "16", "--baud", "400k", "--prop-delay", "300"},
     .out = kDecode7600 + kDecode7600Figures +
            "Segments (tq): prop 3, ps1 4, ps2 8\nTolerance (%): 0.31\n"
            "Baudrate error (%): 25.00\nMargin (%): -24.69\n"},
    {.name = "decode_warns_of_sjw_and_nb",
     .arguments = {"--decode", "11C0", "16", "--format", "csv"},
     .out = "cpu_mhz,baud_bd,brp,ntseg1,ntseg2,btr,baudrate_real,baudrate_error_percent,nb,tq_ns,"
            "sp_real_percent,prop_seg_tq,ps1_tq,ps2_tq,sjw_tq,tolerance_percent,margin_percent,"
            "reference_budget_ppm,max_round_trip_ns\n"
            // No rate wanted: against its own 1600000 Bd, whose standard node tolerates 0.625 %.
            "16,,0,2,2,0x11C0,1600000,,5,125,60,0,2,2,4,1.5873015873015872,,12500,125\n",
     .err = Messages("warning: SJW 4 quanta exceeds phase segment 1 (2 quanta)\n"
                     "warning: SJW 4 quanta exceeds phase segment 2 (2 quanta)\n"
                     "warning: Nb 5 is outside the 8..25 quanta per bit that the list offers\n")},
    {.name = "decode_as_a_table",
     .arguments = {"--decode", "7600", "16", "--format", "table"},
     .status = kStatusRejected,
     .err = Messages("--format: --decode writes text, csv or json\n" + kUsage)},
    {.name = "min_margin_with_the_window_texts",
     .arguments = {"--min-margin", "1", "16", "500k"},
     .status = kStatusRejected,
     .err = Messages(
         "--min-margin: shapes records only: use it with --format csv, json, table or c\n" +
         kUsage)},
    {.name = "min_margin_not_a_number",
     .arguments = {"--min-margin", "1%", "--format", "csv", "16", "500k"},
     .status = kStatusRejected,
     .err = Messages("--min-margin: PCT must be a decimal number of percent: 1%\n" + kUsage)},
    {.name = "ppm_beyond_a_standard_nodes_tolerance",
     .arguments = {"--ppm", "6250", "--format", "csv", "16", "500k"},
     .status = kStatusRejected,
     .err = Messages("--ppm: N must be a decimal number of ppm, 0 or more and below 6250 (a "
                     "standard node's largest tolerance): 6250\n" +
                     kUsage)},
    {.name = "ppm_negative",
     .arguments = {"--ppm", "-1", "--format", "csv", "16", "500k"},
     .status = kStatusRejected,
     .err = Messages("--ppm: N must be a decimal number of ppm, 0 or more and below 6250 (a "
                     "standard node's largest tolerance): -1\n" +
                     kUsage)},
    {.name = "baud_without_decode",
     .arguments = {"--baud", "500k", "16"},
     .status = kStatusRejected,
     .err = Messages("--baud: needs --decode\n" + kUsage)},
    // BRP 0x3F and SJW 3 in the low byte; 3 MHz gives a period that is not whole.
    {.name = "decode_all_low_bits",
     .arguments = {"--decode", "1aff", "3"},
     .out = "BTR: 1AFF\nBRP: 63\nSJW (tq): 4\nNTseg1: 11\nNTseg2: 2\nNb: 14\n"
            "Tq (ns): 42667\nBaudrate real (Bd): 1674\nSP (%): 85.71\n"
            "Segments (tq): prop 0, ps1 11, ps2 2\nTolerance (%): 0.56\n",
     .err = Messages("warning: SJW 4 quanta exceeds phase segment 2 (2 quanta)\n")},
    {.name = "decode_no_segment_1",
     .arguments = {"--decode", "1000", "16"},
     .status = kStatusRejected,
     .err = Messages("BTR=1000" + kInvalidBtr + kNoNTseg1 + "\n")},
    {.name = "decode_no_segment_2",
     .arguments = {"--decode", "0600", "16"},
     .status = kStatusRejected,
     .err = Messages("BTR=0600" + kInvalidBtr + kNoNTseg2 + "\n")},
    {.name = "decode_cpu_out_of_range",
     .arguments = {"--decode", "7600", "21"},
     .status = kStatusRejected,
     .err = Messages(CpuRange("21"))},
    // A denormal CPU frequency is in range but its period overflows: the fields stay written.
    {.name = "decode_fault_keeps_the_fields",
     .arguments = {"--decode", "7600", "1e-310"},
     .status = kStatusFault,
     .out = kDecode7600,
     .err = Messages("Arithmetic overflow while computing the oscillator period (Tosc). The CPU "
                     "frequency is too small to compute with.\n")},

    // Batches: one block per pair, an empty line after each; the largest status of its pairs.
    {.name = "batch_blank_lines_only", .arguments = {"--batch"}, .input = "\n \t\n\r\n"},
    {.name = "batch_blocks_and_messages",
     .arguments = {"--batch"},
     .input = "20 1000000\n\n21 500000\n16 1e-303\n16\n16 500000 7\n  1\t1000000  \n20 1000000",
     .status = kStatusFault,
     .out = k20MHz1000000Bd + "\n" + Line(3) + CpuRange("21") + "\n" + "Tosc (ns): 63\n" + Line(4) +
            kTbitFault + "\n" + Line(5) + kNotAPair + "\n" + Line(6) + kNotAPair + "\n" +
            k1MHz1000000Bd + "\n" + k20MHz1000000Bd + "\n"},
    {.name = "batch_range_beats_results",
     .arguments = {"--batch"},
     .input = "1 1000000\n16 0\n",
     .status = kStatusRejected,
     .out = k1MHz1000000Bd + "\n" + Line(2) + BaudRange("0") + "\n"},
    {.name = "batch_line_is_no_pair",
     .arguments = {"--batch"},
     .input = "not a pair\n",
     .status = kStatusRejected,
     .out = Line(1) + kNotAPair + "\n"},
    {.name = "batch_byte_order_mark_skipped",
     .arguments = {"--batch"},
     .input = "\xEF\xBB\xBF"
              "1 1000000\n",
     .out = k1MHz1000000Bd + "\n"},
    {.name = "batch_byte_order_mark_only_at_the_start",
     .arguments = {"--batch"},
     .input = "1 1000000\n\xEF\xBB\xBF"
              "1 1000000\n",
     .status = kStatusRejected,
     .out = k1MHz1000000Bd + "\n" + Line(2) +
            "CPU_MHZ \"\xEF\xBB\xBF"
            "1" +
            kNotMegahertz + "\n"},
    {.name = "batch_cr_lf_and_cr_line_ends",
     .arguments = {"--batch"},
     .input = "1 1000000\r\n20 1000000\r1 1000000\r\r\n\n",
     .out = k1MHz1000000Bd + "\n" + k20MHz1000000Bd + "\n" + k1MHz1000000Bd + "\n"},
    {.name = "batch_nul_bytes_are_no_blanks",
     .arguments = {"--batch"},
     .input = std::string("1\0 1000000\n\0\n", 13),
     .status = kStatusRejected,
     .out = Line(1) + "CPU_MHZ \"1\\0" + kNotMegahertz + "\n" + Line(2) + kNotAPair + "\n"},
    {.name = "batch_csv_numbers_complaints_by_line",
     .arguments = {"--batch", "--format", "csv"},
     .input = "1 1000000\n\n21 500000\r\nfoo\r16 1e-303\n1 2 3\n",
     .status = kStatusFault,
     .out = kCsvHeader,
     .err = Messages("line 3: " + CpuRange("21") + "line 4: " + kNotAPair +
                     "line 5: " + kTbitFault + "line 6: " + kNotAPair)},
    // A line of 4096 bytes is read; a longer one is skipped unread with one message.
    {.name = "batch_line_too_long",
     .arguments = {"--batch"},
     .input = "1 1000000" + std::string(4087, ' ') + "\n" + std::string(5000, '1') + "\r\n1 1M\n",
     .status = kStatusRejected,
     .out = k1MHz1000000Bd + "\n" + Line(2) + "too long: a line may hold 4096 bytes; skipped\n\n" +
            k1MHz1000000Bd + "\n"},
    {.name = "batch_csv_line_too_long_without_an_end",
     .arguments = {"--batch", "--format", "csv"},
     .input = "1 1M\n" + std::string(100000, '\0'),
     .status = kStatusRejected,
     .out = kCsvHeader,
     .err = Messages("line 2: too long: a line may hold 4096 bytes; skipped\n")},
    // The messages of a batch are collected and written in large pieces, not one per line.
    {.name = "batch_json_messages_buffered",
     .arguments = {"--batch", "--format", "json"},
     .input =
         [] {
             // A lambda called on the spot builds the long input within the row itself. It runs
             // once, while the table is set up.
             std::string lines;
             // 1000 lines are enough to show the difference between one collected write and a
             // write per message, which mostErrWrites tells apart.
             for (int line = 0; line < 1000; ++line) {
                 // A single word is not a pair, so each of these lines leads to the same complaint
                 // and no record: the json document stays an empty list.
                 lines += "x\n";
             }
             return lines;
         }(),
     .status = kStatusRejected,
     .out = "[]\n",
     .err =
         [] {
             // Builds the expected complaints from the same pieces the program's text is made of,
             // so the 1000 lines need not be spelled out.
             std::string messages;
             // Runs from 1 to 1000 where the input's loop runs from 0 to 999: the messages count
             // lines from 1.
             for (int line = 1; line <= 1000; ++line) {
                 // Line already puts the program's name in front, so the result is used as it is
                 // and not passed through Messages.
                 messages += Line(line) + kNotAPair;
             }
             return messages;
         }(),
     .mostErrWrites = 1},

    // The pairs' file, an operand of --batch: none or "-" is standard input.
    {.name = "batch_dash_is_standard_input",
     .arguments = {"--batch", "-"},
     .input = "16 500000\n",
     .out = k16MHz500000Bd + "\n"},
    {.name = "batch_file_empty", .arguments = {"--batch", "/dev/null"}},
    {.name = "batch_file_missing",
     .arguments = {"--batch", "/nonexistent/pairs.txt"},
     .input = "16 500000\n",
     .status = kStatusInputOutputFailure,
     .err = Messages("cannot read /nonexistent/pairs.txt: No such file or directory\n")},
    {.name = "batch_file_is_a_folder",
     .arguments = {"--batch", "/"},
     .status = kStatusInputOutputFailure,
     .err = Messages("cannot read /: Is a directory\n")},
    {.name = "batch_file_name_shown_safely",
     .arguments = {"--batch", "/nonexistent/\x1B[2J"},
     .status = kStatusInputOutputFailure,
     .err = Messages("cannot read /nonexistent/\\x1B[2J: No such file or directory\n")},
    {.name = "batch_two_files",
     .arguments = {"--batch", "/dev/null", "/dev/null"},
     .status = kStatusRejected,
     .err = Messages("CPU_MHZ: does not go with --batch\n" + kUsage)},

    // Reads and writes that fail: status 4, and a message unless the reader has gone.
    {.name = "batch_read_error_keeps_the_results_before",
     .arguments = {"--batch"},
     .input = "1 1000000\n",
     .status = kStatusInputOutputFailure,
     .out = k1MHz1000000Bd + "\n",
     .err = Messages("cannot read the input: Input/output error\n"),
     .inputError = EIO},
    {.name = "batch_read_error_before_anything",
     .arguments = {"--batch", "--format", "json"},
     .status = kStatusInputOutputFailure,
     .err = Messages("cannot read the input: Is a directory\n"),
     .inputError = EISDIR},
    {.name = "full_output",
     .arguments = {"16", "500000"},
     .status = kStatusInputOutputFailure,
     .err = Messages(kFullDevice),
     .outCapacity = 0},
    {.name = "full_output_csv",
     .arguments = {"--format", "csv", "16", "500000"},
     .status = kStatusInputOutputFailure,
     .err = Messages(kFullDevice),
     .outCapacity = 0},
    {.name = "full_output_json",
     .arguments = {"--format", "json", "16", "500000"},
     .status = kStatusInputOutputFailure,
     .err = Messages(kFullDevice),
     .outCapacity = 0},
    {.name = "full_output_decode",
     .arguments = {"--decode", "7600", "16"},
     .status = kStatusInputOutputFailure,
     .err = Messages(kFullDevice),
     .outCapacity = 0},
    {.name = "full_output_decode_after_the_fields",
     .arguments = {"--decode", "7600", "16"},
     .status = kStatusInputOutputFailure,
     .out = kDecode7600,
     .err = Messages(kFullDevice),
     .outCapacity = kDecode7600.size()},
    {.name = "full_output_help",
     .arguments = {"--help"},
     .status = kStatusInputOutputFailure,
     .err = Messages(kFullDevice),
     .outCapacity = 0},
    {.name = "full_output_version",
     .arguments = {"--version"},
     .status = kStatusInputOutputFailure,
     .err = Messages(kFullDevice),
     .outCapacity = 0},
    // The CSV header cannot be written: the batch stops there, before line 2's complaint.
    {.name = "full_output_stops_the_batch",
     .arguments = {"--batch", "--format", "csv"},
     .input = "16 500000\n21 500000\n",
     .status = kStatusInputOutputFailure,
     .err = Messages(kFullDevice),
     .outCapacity = 0},
    {.name = "closed_pipe_ends_quietly",
     .arguments = {"--batch"},
     .input = "16 500000\n20 1000000\n",
     .status = kStatusInputOutputFailure,
     .outCapacity = 0,
     .outError = EPIPE},
    {.name = "failed_error_stream",
     .arguments = {"21", "500000"},
     .status = kStatusInputOutputFailure,
     .errCapacity = 0},

    // The controllers that --host and --bus know.
    {.name = "controllers",
     .arguments = {"--controllers"},
     .out =
         "name                   kernel name      tseg1  tseg2  SJW max  prescaler  step  clock\n"
         "sja1000                sja1000          1-16   1-8    4        1-64       1     " +
         kCanClock +
         "mcp251x                mcp251x          3-16   2-8    4        1-64       1     " +
         kCanClock +
         "bxcan                  bxcan            1-16   1-8    4        1-1024     1     " +
         kCanClock +
         "c_can                  c_can            2-16   1-8    4        1-1024     1     " +
         kCanClock +
         "flexcan                flexcan          4-16   2-8    4        1-256      1     " +
         kCanClock +
         "at91                   at91_can         4-16   2-8    4        2-128      1     " +
         kCanClock +
         "mscan                  mscan            4-16   2-8    4        1-64       1     " +
         kCanClock +
         "ti_hecc                ti_hecc          1-16   1-8    4        1-256      1     " +
         kCanClock +
         "rcar_can               rcar_can         4-16   2-8    4        1-1024     1     " +
         kCanClock +
         "cc770                  cc770            1-16   1-8    4        1-64       1     " +
         kCanClock +
         "xilinx_can             xilinx_can       1-16   1-8    4        1-256      1     " +
         kCanClock +
         "sun4i_can              sun4i_can        1-16   1-8    4        1-64       1     " +
         kCanClock +
         "hi311x                 hi3110           2-16   2-8    4        1-64       1     " +
         kCanClock +
         "mcp251xfd              mcp251xfd        2-256  1-128  128      1-256      1     " +
         kCanClock +
         "m_can-3.0              m_can            2-64   1-16   16       1-1024     1     " +
         kCanClock +
         "m_can-3.1              m_can            2-256  2-128  128      1-512      1     " +
         kCanClock +
         "flexcan-fd             flexcan          2-96   2-32   16       1-1024     1     " +
         kCanClock +
         "xilinx_canfd-1.0       xilinx_can       1-64   1-16   16       1-256      1     " +
         kCanClock +
         "xilinx_canfd-2.0       xilinx_can       1-256  1-128  128      1-256      1     " +
         kCanClock +
         "pcan_usb               pcan_usb         1-16   1-8    4        1-64       1     " +
         kCanClock +
         "pcan_usb_pro           pcan_usb_pro     1-16   1-8    4        1-1024     1     " +
         kCanClock +
         "pcan_usb_fd            pcan_usb_fd      1-256  1-128  128      1-1024     1     " +
         kCanClock +
         "kvaser_usb_leaf        kvaser_usb_leaf  3-16   2-8    4        2-128      2     " +
         kCanClock +
         "kvaser_usb_ucii        kvaser_usb_ucii  4-16   2-8    4        1-16       1     " +
         kCanClock +
         "kvaser_usb_flex        kvaser_usb_flex  4-16   2-8    4        1-256      1     " +
         kCanClock +
         "kvaser_usb_kcan        kvaser_usb_kcan  1-255  1-32   16       1-8192     1     " +
         kCanClock +
         "kvaser_usb_rt          kvaser_usb_rt    2-96   2-32   32       1-1024     1     " +
         kCanClock +
         "gs_usb-candlelight     gs_usb           1-16   1-8    4        1-1024     1     " +
         kCanClock +
         "gs_usb-candlelight-fd  gs_usb           1-256  1-128  128      1-512      1     " +
         kCanClock +
         "VQ824T                 VQ824T           2-16   2-8    4        1-64       1     "
         "clock given / 2 (the VQ824T: its CPU clock)\n"},
    {.name = "controllers_take_no_pair",
     .arguments = {"--controllers", "16"},
     .status = kStatusRejected,
     .err = Messages("CPU_MHZ: does not go with --controllers\n" + kUsage)},

    // The Linux host adapter's match: 0x1C40 at 16 MHz (SJW 2) against an SJA1000 at 8 MHz,
    // whose phase segments of the kernel's split (6 + 7) and phase segment 2 of 2 allow SJW 2:
    // budget 2 * min(df) = 2 * 2 / 412 = 9709 ppm.
    {.name = "host_sja1000_at_8_MHz",
     .arguments = {"--host", "sja1000@8", "16", "500k"},
     .out = "VQ824T at 16 MHz for 500000 Bd: BTR=1C40 (SJW 2), rate 500000 Bd, sample point "
            "87.50 %\n"
            "sja1000 at 8 MHz: tq 125 ns (brp 1), prop-seg 6, phase-seg1 7, phase-seg2 2, sjw 2\n"
            "  rate 500000 Bd (+0 ppm), sample point 87.50 % (+0.00 points), oscillator budget "
            "9709 ppm\n"
            "  ip link set can0 type can tq 125 prop-seg 6 phase-seg1 7 phase-seg2 2 sjw 2\n"
            "  registers BTR0=40 BTR1=1C\n"},
    {.name = "host_sja1000_at_8_MHz_csv",
     .arguments = {"--host", "sja1000@8", "--format", "csv", "16", "500k"},
     .out = kCsvHeader.substr(0, kCsvHeader.size() - 1) +
            ",host,host_clock_mhz,host_brp,host_tq_ns,host_prop_seg_tq,"
            "host_phase_seg1_tq,host_phase_seg2_tq,host_sjw_tq,host_rate_bd,rate_difference_ppm,"
            "host_sample_point_percent,sample_point_difference_points,oscillator_budget_ppm,"
            "ip_link,registers,systemd_networkd,python_can,pcan_basic_btr0btr1\n"
            "16,500000,62.5,2,0,13,2,0x1C00,500000,0,87.5,16,125,87.5,0,13,2,2,0x1C40,"
            "0.48543689320388345,0.48543689320388345,6250,1500,true,false,false,"
            "sja1000,8,1,125,6,7,2,2,500000,0,87.5,0,9708.73786407767,"
            "ip link set can0 type can tq 125 prop-seg 6 phase-seg1 7 phase-seg2 2 sjw 2,"
            "BTR0=0x40 BTR1=0x1C,\"[CAN]\nTimeQuantaNSec=125\nPropagationSegment=6\n"
            "PhaseBufferSegment1=7\nPhaseBufferSegment2=2\nSyncJumpWidth=2\","
            "\"can.BitTiming(f_clock=8000000, brp=1, tseg1=13, tseg2=2, sjw=2)\",0x401C\n"},
    // --show chooses the forms after each host's figures, in their own order whatever the order
    // given; a form the host lacks (python-can's BitTiming beyond tseg1 16, PCAN-Basic's word
    // beside no SJA1000 at 8 MHz, registers without a codec) is left out.
    {.name = "host_show_every_form",
     .arguments = {"--host", "sja1000@8,mcp251xfd@40", "--show",
                   "registers,pcan-basic,python-can,networkd,ip", "16", "500k"},
     .out = "VQ824T at 16 MHz for 500000 Bd: BTR=1C40 (SJW 2), rate 500000 Bd, sample point "
            "87.50 %\n"
            "sja1000 at 8 MHz: tq 125 ns (brp 1), prop-seg 6, phase-seg1 7, phase-seg2 2, sjw 2\n"
            "  rate 500000 Bd (+0 ppm), sample point 87.50 % (+0.00 points), oscillator budget "
            "9709 ppm\n"
            "  ip link set can0 type can tq 125 prop-seg 6 phase-seg1 7 phase-seg2 2 sjw 2\n"
            "  [CAN]\n"
            "  TimeQuantaNSec=125\n"
            "  PropagationSegment=6\n"
            "  PhaseBufferSegment1=7\n"
            "  PhaseBufferSegment2=2\n"
            "  SyncJumpWidth=2\n"
            "  can.BitTiming(f_clock=8000000, brp=1, tseg1=13, tseg2=2, sjw=2)\n"
            "  PCAN-Basic BTR0BTR1 0x401C\n"
            "  registers BTR0=40 BTR1=1C\n"
            "mcp251xfd at 40 MHz: tq 25 ns (brp 1), prop-seg 34, phase-seg1 35, phase-seg2 10, "
            "sjw 10\n"
            "  rate 500000 Bd (+0 ppm), sample point 87.50 % (+0.00 points), oscillator budget "
            "9709 ppm\n"
            "  ip link set can0 type can tq 25 prop-seg 34 phase-seg1 35 phase-seg2 10 sjw 10\n"
            "  [CAN]\n"
            "  TimeQuantaNSec=25\n"
            "  PropagationSegment=34\n"
            "  PhaseBufferSegment1=35\n"
            "  PhaseBufferSegment2=10\n"
            "  SyncJumpWidth=10\n"},
    {.name = "host_decode_show_python_can",
     .arguments = {"--host", "pcan_usb@8", "--decode", "1C00", "16", "--show", "python-can"},
     .out = "VQ824T at 16 MHz for 500000 Bd: BTR=1C00 (SJW 1), rate 500000 Bd, sample point "
            "87.50 %\n"
            "pcan_usb at 8 MHz: tq 125 ns (brp 1), prop-seg 6, phase-seg1 7, phase-seg2 2, sjw 2\n"
            "  rate 500000 Bd (+0 ppm), sample point 87.50 % (+0.00 points), oscillator budget "
            "6250 ppm\n"
            "  can.BitTiming(f_clock=8000000, brp=1, tseg1=13, tseg2=2, sjw=2)\n"},
    {.name = "host_show_unknown_form",
     .arguments = {"--host", "sja1000@8", "--show", "ip,netplan", "16", "500k"},
     .status = kStatusRejected,
     .err = Messages("--show: \"netplan\" is no form: FORM is one of "
                     "{ip,networkd,python-can,pcan-basic,registers}\n" +
                     kUsage)},
    {.name = "host_show_empty_form",
     .arguments = {"--host", "sja1000@8", "--show", "ip,", "16", "500k"},
     .status = kStatusRejected,
     .err = Messages("--show: \"\" is no form: FORM is one of "
                     "{ip,networkd,python-can,pcan-basic,registers}\n" +
                     kUsage)},
    {.name = "host_show_in_json",
     .arguments = {"--host", "sja1000@8", "--show", "ip", "--format", "json", "16", "500k"},
     .status = kStatusRejected,
     .err = Messages("--show: chooses the forms of the text: the records of --format csv or json "
                     "hold them all\n" +
                     kUsage)},
    {.name = "show_without_host",
     .arguments = {"--show", "ip", "16", "500k"},
     .status = kStatusRejected,
     .err = Messages("--show: does not go with CPU_MHZ BAUD_BD\n" + kUsage)},
    // Time segment 1 of 2 is split 1 + 1 by the kernel, so the host's SJW is 1 although time
    // segment 1 and phase segment 2 would allow 2: the kernel refuses an SJW above either phase
    // segment.
    {.name = "host_sjw_within_the_kernels_phase_segment_1",
     .arguments = {"--host", "sja1000@8", "--decode", "4101", "16"},
     .out = "VQ824T at 16 MHz for 500000 Bd: BTR=4101 (SJW 1), rate 500000 Bd, sample point "
            "37.50 %\n"
            "sja1000 at 8 MHz: tq 250 ns (brp 2), prop-seg 1, phase-seg1 1, phase-seg2 5, sjw 1\n"
            "  rate 500000 Bd (+0 ppm), sample point 37.50 % (+0.00 points), oscillator budget "
            "12500 ppm\n"
            "  ip link set can0 type can tq 250 prop-seg 1 phase-seg1 1 phase-seg2 5 sjw 1\n"
            "  registers BTR0=01 BTR1=41\n"},
    // 7.3 MHz / 7 quanta is 4.3 % above 1 MBd, the nearest an SJA1000 comes: its figures, no
    // command and no register values, a warning, and status 0.
    {.name = "host_beyond_1_percent",
     .arguments = {"--host", "sja1000@7.3", "16", "1M"},
     .out = "VQ824T at 16 MHz for 1000000 Bd: BTR=1440 (SJW 2), rate 1000000 Bd, sample point "
            "75.00 %\n"
            "sja1000 at 7.3 MHz: tq 137 ns (brp 1), prop-seg 2, phase-seg1 2, phase-seg2 2, sjw 2\n"
            "  rate 1042857 Bd (+42857 ppm), sample point 71.43 % (-3.57 points), oscillator "
            "budget -23249 ppm\n"
            "  warning: sja1000 cannot come within 1 % of the VQ824T's real rate at this clock, so "
            "no ip link command and no register values are given.\n"},
    {.name = "host_no_usable_setting",
     .arguments = {"--host", "sja1000@8", "--format", "json", "16", "1000"},
     .out = "[]\n",
     .err = Messages("no usable VQ824T setting for 1000 Bd at 16 MHz: no host to match\n")},
    {.name = "host_unknown_controller",
     .arguments = {"--host", "sja1000@8,can9@8", "16", "500k"},
     .status = kStatusRejected,
     .err = Messages("--host: \"can9@8\" names no Linux controller that --controllers lists\n")},
    {.name = "host_without_clock",
     .arguments = {"--host", "mcp251x", "16", "500k"},
     .status = kStatusRejected,
     .err = Messages("--host: \"mcp251x\" is not CONTROLLER@CLOCK_MHZ\n")},
    {.name = "host_without_baud",
     .arguments = {"--host", "sja1000@8", "16"},
     .status = kStatusRejected,
     .err = Messages("--host: needs CPU_MHZ and BAUD_BD, or --decode BTR_HEX CPU_MHZ\n" + kUsage)},
    // --host-json names the runs of --host after itself, and refuses an empty file name (the
    // files themselves are read in the golden corpus).
    {.name = "host_json_without_baud",
     .arguments = {"--host-json", "can0.json", "16"},
     .status = kStatusRejected,
     .err = Messages("--host-json: needs CPU_MHZ and BAUD_BD, or --decode BTR_HEX CPU_MHZ\n" +
                     kUsage)},
    {.name = "host_json_decode_takes_no_sample_point",
     .arguments = {"--host-json", "can0.json", "--decode", "1C00", "16", "--sample-point", "80"},
     .status = kStatusRejected,
     .err = Messages("--sample-point: does not go with --host-json with --decode\n" + kUsage)},
    {.name = "host_json_empty_file_name",
     .arguments = {"--host", "sja1000@8", "--host-json", "can0.json,", "16", "500k"},
     .status = kStatusRejected,
     .err = Messages("--host-json: \"can0.json,\" has an empty FILE\n")},

    // The match for a register as it is set: its own SJW 1 decides the budget,
    // 2 * 1 / (20 * 16) = 6250 ppm, where the recommended setting's SJW 2 leaves 9709 ppm.
    {.name = "host_decode_own_sjw",
     .arguments = {"--host", "sja1000@8", "--decode", "1C00", "16"},
     .out = "VQ824T at 16 MHz for 500000 Bd: BTR=1C00 (SJW 1), rate 500000 Bd, sample point "
            "87.50 %\n"
            "sja1000 at 8 MHz: tq 125 ns (brp 1), prop-seg 6, phase-seg1 7, phase-seg2 2, sjw 2\n"
            "  rate 500000 Bd (+0 ppm), sample point 87.50 % (+0.00 points), oscillator budget "
            "6250 ppm\n"
            "  ip link set can0 type can tq 125 prop-seg 6 phase-seg1 7 phase-seg2 2 sjw 2\n"
            "  registers BTR0=40 BTR1=1C\n"},
    // 1100 is 2 MBd at 20 MHz: no bus rate to take the difference over, unless --baud gives one.
    {.name = "host_decode_needs_a_can_rate",
     .arguments = {"--host", "sja1000@8", "--decode", "1100", "20"},
     .status = kStatusRejected,
     .err = Messages("--host: the register's real rate of 2000000 Bd is no rate of a CAN bus (1 "
                     "to 1000000 Bd): give the bus's rate with --baud\n")},
    {.name = "host_decode_invalid_register",
     .arguments = {"--host", "sja1000@8", "--decode", "1000", "16"},
     .status = kStatusRejected,
     .err = Messages("BTR=1000" + kInvalidBtr + kNoNTseg1 + "\n")},
    {.name = "host_decode_takes_no_sample_point",
     .arguments = {"--host", "sja1000@8", "--decode", "1C00", "16", "--sample-point", "80"},
     .status = kStatusRejected,
     .err = Messages("--sample-point: does not go with --host with --decode\n" + kUsage)},

    // A bus read from standard input.
    {.name = "bus_passes",
     .arguments = {"--bus", "-"},
     .input = kTwoNodeBus,
     .out = "Bus of 2 nodes at 500000 Bd, 0 m\n"
            "Nodes:\n"
            "  gateway (VQ824T at 16 MHz): brp 1, tseg1 13, tseg2 2, sjw 2\n"
            "    tq 125 ns, 500000 Bd (0 ppm), sample point 87.50 %, round trip 0 ns: prop 0, "
            "ps1 13, ps2 2, tolerance 0.4854 %: ok\n"
            "    BTR=1C40 is already the best setting for this bus (smallest slack 6250 ppm)\n"
            "  PC adapter (sja1000 at 8 MHz): brp 1, tseg1 13, tseg2 2, sjw 1\n"
            "    tq 125 ns, 500000 Bd (0 ppm), sample point 87.50 %, round trip 0 ns: prop 0, "
            "ps1 13, ps2 2, tolerance 0.3125 %: ok\n"
            "Pairs, smallest slack first:\n"
            "  gateway - PC adapter: rate difference 0 ppm, oscillator budget 6250 ppm, slack "
            "6250 ppm: ok\n"
            "Sample-point spread: 0.00 points\n"
            "The bus passes.\n"},
    // 8.08 MHz puts the adapter 1 % fast, beyond what SJW 4 on both sides absorbs; neither node
    // gives its oscillator or delay.
    {.name = "bus_fails",
     .arguments = {"--bus", "-"},
     .input = "bitrate = 500000\n[[node]]\nname = \"gateway\"\ncontroller = \"vq824t\"\n"
              "clock_mhz = 16\nbtr = \"1C40\"\n[[node]]\nname = \"fast\"\n"
              "controller = \"bxcan\"\nclock_mhz = 8.08\nbrp = 1\ntseg1 = 13\ntseg2 = 2\n"
              "sjw = 4\n",
     .status = vq::cli::kStatusBusFails,
     .out = "Bus of 2 nodes at 500000 Bd, 0 m\n"
            "Nodes:\n"
            "  gateway (VQ824T at 16 MHz): brp 1, tseg1 13, tseg2 2, sjw 2\n"
            "    tq 125 ns, 500000 Bd (0 ppm), sample point 87.50 %, round trip 0 ns: prop 0, "
            "ps1 13, ps2 2, tolerance 0.4854 %: ok\n"
            "    BTR=1C40 is already the best setting for this bus (smallest slack -291 ppm)\n"
            "  fast (bxcan at 8.08 MHz): brp 1, tseg1 13, tseg2 2, sjw 4\n"
            "    tq 123.762 ns, 505000 Bd (10000 ppm), sample point 87.50 %, round trip 0 ns: "
            "prop 0, ps1 13, ps2 2, tolerance 0.4854 %: ok\n"
            "Pairs, smallest slack first:\n"
            "  gateway - fast: rate difference 10000 ppm, oscillator budget -291 ppm, slack "
            "-291 ppm: FAILS\n"
            "Sample-point spread: 0.00 points\n"
            "warning: No oscillator tolerance given for gateway, fast: 0 ppm assumed, the check "
            "is optimistic.\n"
            "warning: No node delay given for gateway, fast: 0 ns assumed, the check is "
            "optimistic.\n"
            "failure: gateway and fast: the oscillator budget of -291.262 ppm does not cover "
            "their oscillators' 0 ppm (slack -291.262 ppm).\n"
            "The bus fails.\n"},
    {.name = "bus_unknown_key",
     .arguments = {"--bus", "-"},
     .input = kTwoNodeBus + "speed = 3\n",
     .status = kStatusRejected,
     .err = Messages("standard input:17: speed: is not a key of a node.\n")},
    {.name = "bus_not_toml",
     .arguments = {"--bus", "-", "--format", "json"},
     .input = "bitrate = \n",
     .status = kStatusRejected,
     .err = Messages("standard input:1: (TOML): is not TOML: Error while parsing key-value pair: "
                     "expected value, saw '\\n'.\n")},
    {.name = "bus_missing_file",
     .arguments = {"--bus", "no such bus.toml"},
     .status = kStatusRejected,
     .err = Messages("no such bus.toml: (file): cannot be read: No such file or directory.\n")},
    // A name from the file is quoted short with its control bytes escaped in the text report,
    // and json escapes every control character, C1 and DEL included.
    {.name = "bus_text_quotes_names",
     .arguments = {"--bus", "-"},
     .input = kControlNameBus,
     .out = "Bus of 1 node at 500000 Bd, 0 m\n"
            "Nodes:\n"
            "  \\x1B[2J\\xC2\\x9B\\x7F" +
            std::string(26, 'n') +
            "... (VQ824T at 16 MHz): brp 1, tseg1 13, tseg2 2, sjw 2\n"
            "    tq 125 ns, 500000 Bd (0 ppm), sample point 87.50 %, round trip 0 ns: prop 0, "
            "ps1 13, ps2 2, tolerance 0.4854 %: ok\n"
            "Pairs, smallest slack first:\n"
            "Sample-point spread: 0.00 points\n"
            "warning: No oscillator tolerance given for \\x1B[2J\\xC2\\x9B\\x7F" +
            std::string(26, 'n') +
            "...: 0 ppm assumed, the check is optimistic.\n"
            "warning: No node delay given for \\x1B[2J\\xC2\\x9B\\x7F" +
            std::string(26, 'n') +
            "...: 0 ns assumed, the check is optimistic.\n"
            "A bus needs at least two nodes to check.\n"},
    {.name = "bus_json_escapes_control_characters",
     .arguments = {"--bus", "-", "--format", "json"},
     .input = kControlNameBus,
     .out = "{\"nodes\":[{\"name\":\"\\u001B[2J\\u009B\\u007F" + std::string(40, 'n') +
            "\",\"controller\":\"VQ824T\",\"clock_mhz\":16.0,\"brp\":1,\"tseg1\":13,\"tseg2\":2,"
            "\"sjw\":2,\"tq_ns\":125.0,\"nb\":16,\"rate_bd\":500000.0,\"error_ppm\":0.0,"
            "\"sample_point_percent\":87.5,\"round_trip_ns\":0.0,\"prop_seg_tq\":0,"
            "\"ps1_tq\":13,\"ps2_tq\":2,\"tolerance_percent\":0.4854368932038835,"
            "\"reference_budget_ppm\":6250.0,\"ok\":true,"
            "\"best_btr\":null,\"best_smallest_slack_ppm\":null,\"gain_ppm\":null,"
            "\"best_is_current\":null}],\"pairs\":[],\"sample_point_spread_points\":0.0,"
            "\"warnings\":[{\"kind\":\"oscillator_tolerance_missing\",\"text\":\"No oscillator "
            "tolerance given for \\u001B[2J\\u009B\\u007F" +
            std::string(40, 'n') +
            ": 0 ppm assumed, the check is optimistic.\"},{\"kind\":\"delay_missing\",\"text\":"
            "\"No node delay given for \\u001B[2J\\u009B\\u007F" +
            std::string(40, 'n') +
            ": 0 ns assumed, the check is optimistic.\"}],\"failures\":[],\"ok\":true}\n"},
    {.name = "bus_file_without_end",
     .arguments = {"--bus", "/dev/zero"},
     .status = kStatusRejected,
     .err = Messages("/dev/zero: (file): is longer than 1048576 bytes.\n")},
    {.name = "bus_writes_no_csv",
     .arguments = {"--bus", "-", "--format", "csv"},
     .status = kStatusRejected,
     .err = Messages("--format: --bus writes text or json\n" + kUsage)},
};

// Runs the whole table in one test. The comparisons are EXPECT and not ASSERT, so a failing row
// does not keep the rows after it from being checked.
TEST(Cli, RunsEachCase) {
    for (const CliCase& c : kCases) {
        // Adds the row's name to whatever fails until the end of this pass of the loop, the second
        // run included. Without it a failure would show two texts and not say which row they
        // belong to.
        SCOPED_TRACE(c.name);
        const CliRun run = RunCase(c);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        // Checked for the first run alone: the limit is meant for an input that arrives in one
        // piece, so the run with one byte per read leaves the number of writes open.
        EXPECT_LE(run.errWrites, c.mostErrWrites);
        // How the reads split the input changes nothing: a CR LF or the byte-order mark may
        // arrive in two reads.
        if (!c.input.empty() && c.outCapacity == kUnlimited) {
            // Has to give the same status and the same two texts as the first run. Rows without
            // input are left out, as a second run would only repeat the first, and so are rows
            // whose output is limited.
            const CliRun byteByByte = RunCase(c, 1);
            EXPECT_EQ(byteByByte.status, c.status);
            EXPECT_EQ(byteByByte.out, c.out);
            EXPECT_EQ(byteByByte.err, c.err);
        }
    }
}

// `text` with each run of blanks and line ends as one blank: a wrapped text as one line.
std::string Unwrapped(const std::string& text) {
    // Grows by one character at a time so that its own last character tells whether a blank has
    // just been written.
    std::string unwrapped;
    for (const char c : text) {
        // Tabs and carriage returns are not counted as blanks and would be copied as they are.
        const bool blank = c == ' ' || c == '\n';
        // A blank is dropped at the start of the result and behind another blank. "\nExit
        // status:\n  0  done\n" becomes "Exit status: 0 done ": the blanks at the end shrink to
        // one but stay, and the search for the exit statuses below counts on that last blank.
        if (!blank || (!unwrapped.empty() && unwrapped.back() != ' ')) {
            unwrapped += blank ? ' ' : c;
        }
    }
    return unwrapped;
}

// The help is also the manual page: the usage forms, examples, what the figures mean, every
// record field with its unit, none of CLI11's notes, each line within 80 columns, and last the
// exit statuses of the code's table (the manual page makes that part its EXIT STATUS section).
TEST(Cli, HelpShowsWhatAPersonNeeds) {
    // The help counts as a result: it goes to standard output with status 0, and standard error
    // stays empty.
    const CliRun help = RunArguments({"--help"});
    EXPECT_EQ(help.status, kStatusOk);
    EXPECT_EQ(help.err, "");
    // Fragments, each searched for on its own, so their order in the help is not tested. Those
    // that begin with a line feed have to stand at the start of a line, which tells an option's
    // own entry from a mention of it in a sentence.
    for (const char* line :
         {"Usage: vq824t-btr [OPTIONS] CPU_MHZ BAUD_BD\n",
          "  or:  vq824t-btr [OPTIONS] --host HOSTS --decode BTR_HEX CPU_MHZ\n",
          "\n  --format FORMAT:{text,csv,json,table,c}\n", "\n  -h, --help ", "\n  -V, --version ",
          "Examples:\n", "  vq824t-btr 16 500k ", "ISO 11898-1", "overstates the tolerance",
          "rule of thumb",
          "  sp_real_percent         %   real sample point, 100 * (1 + ntseg1) / nb\n",
          "  recommended                 true on the one setting to take"}) {
        // The fragment is added to the failure, because the values that the comparison prints by
        // itself are just positions.
        EXPECT_NE(help.out.find(line), std::string::npos) << line;
    }
    // Traces of CLI11's default help: notes on which options exclude or need each other, argument
    // counts such as " x 3", type names, and option names joined without a blank. The search
    // respects case and covers the whole help, so one of these words in a plain sentence fails as
    // well.
    for (const char* noise : {"Excludes", "Needs", " x 3", "TEXT", "-h,--help", "INT"}) {
        EXPECT_EQ(help.out.find(noise), std::string::npos) << noise;
    }
    // Every field once in full: its name at the start of a line, its unit and meaning after it
    // (on the next line after a long name).
    for (const vq::cli::FieldRow& row : vq::cli::kFields) {
        // Starts with the line feed and the indentation of two blanks, so a name is found at the
        // start of an entry and not inside another field's explanation.
        const std::string name = "\n  " + std::string(row.name);
        // Asks for a blank or a line end behind the name. That keeps "btr" from being satisfied by
        // the entry of "btr_sjw_max".
        EXPECT_TRUE(help.out.find(name + " ") != std::string::npos ||
                    help.out.find(name + "\n") != std::string::npos)
            << row.name;
    }
    for (const std::string& line : Lines(help.out)) {
        // size() counts bytes, not columns. A character of several UTF-8 bytes takes more than one
        // of the 80, so this limit is at least as strict as one on the columns shown.
        EXPECT_LE(line.size(), 80u) << line;
    }
    // Searches from the end, so an earlier line with the same words would not be taken for the
    // section. Everything after this point is treated as part of the section.
    const std::size_t exitStatus = help.out.rfind("\nExit status:\n");
    // Has to stop the test here, not just record a failure: the substr below would throw when
    // given npos.
    ASSERT_NE(exitStatus, std::string::npos);
    // The meanings are wrapped in the help but are single strings in the code's table. Turning
    // each line break with its indentation into one blank lets them be compared.
    const std::string statuses = Unwrapped(help.out.substr(exitStatus));
    for (const vq::cli::ExitStatus& status : vq::cli::kExitStatuses) {
        // Has the form "number meaning " with a blank at the end, so the meaning has to end at a
        // word's end. The blank that Unwrapped keeps at the very end lets a last entry match too.
        std::string line = std::to_string(status.status);
        line.append(" ").append(status.meaning).append(" ");
        EXPECT_NE(statuses.find(line), std::string::npos) << line;
    }
    // The sentence on batches has to close the help: nothing but the one final blank may follow
    // it. New text for the help therefore belongs above this section.
    EXPECT_TRUE(statuses.ends_with(std::string(vq::cli::kBatchStatus) + " "));
}

// The README's table of exit statuses is the code's, row by row.
TEST(Cli, ReadmeListsTheExitStatusesOfTheCode) {
    // The path is a macro that the build has to define. If the file cannot be opened, the text
    // read below is empty and the search at the end fails, so a missing README does not pass
    // unnoticed.
    std::ifstream file(VQ_README_PATH);
    // Reads the file as it is, line breaks included, because the table is compared with its rows
    // on lines of their own. The braces keep the compiler from reading this as the declaration of
    // a function.
    const std::string readme{std::istreambuf_iterator<char>(file),
                             std::istreambuf_iterator<char>()};
    // The heading and the separator line have to match character for character, blanks included.
    // Aligning the columns of the README's table would therefore make this test fail.
    std::string table = "| Exit status | Meaning |\n|---|---|\n";
    for (const vq::cli::ExitStatus& status : vq::cli::kExitStatuses) {
        table +=
            "| " + std::to_string(status.status) + " | " + std::string(status.meaning) + " |\n";
    }
    // The table is searched for as one piece, so its rows have to stand directly below each other
    // in the order of kExitStatuses. The expected text is printed on failure and can be copied
    // into the README.
    EXPECT_NE(readme.find(table), std::string::npos) << "README.md lacks\n" << table;
}

// The README's text quotes limits and targets that the code keeps: each phrase is made from
// where its value lives, so a changed value that the README does not follow fails here.
TEST(Cli, ReadmeQuotesTheLimitsOfTheCode) {
    // An unreadable file gives an empty text here too, and then each of the phrases below is
    // reported as lacking.
    std::ifstream file(VQ_README_PATH);
    std::string readme;
    // Reads word by word, which skips blanks and line breaks alike. Joined again with single
    // blanks, the README becomes one long line, so a phrase is found wherever the text happens to
    // be wrapped.
    for (std::string word; file >> word;) {
        readme.append(readme.empty() ? "" : " ").append(word);
    }
    // Becomes a list such as "P % above R Bd and Q % above S Bd", built from the table of sample
    // points for fast rates. A row added to that table appears in the phrase at once and has to be
    // added to the README.
    std::string targets;
    // The order is that of the table, so the README has to name the targets in the same order. The
    // cast further down drops decimals: the limits are written as whole numbers of baud.
    for (const vq::engine::FastRateSamplePoint& row : vq::engine::kFastRateSamplePoints) {
        targets.append(targets.empty() ? "" : " and ")
            .append(vq::ShortDecimalText(row.percent))
            .append(" % above ")
            .append(std::to_string(static_cast<int>(row.above_bd)))
            .append(" Bd");
    }
    // Becomes the standard rates as a sentence lists them: commas between them and "and" before
    // the last.
    std::string rates;
    const auto standard = vq::engine::kStandardBaudRates;
    // Goes by index because the separator depends on the position: three rates would read "a, b
    // and c".
    for (std::size_t index = 0; index < standard.size(); ++index) {
        // The first rate gets no separator. This is asked before the question for the last one, so
        // a list of a single rate would not begin with "and".
        rates.append(index == 0                     ? ""
                     : index + 1 == standard.size() ? " and "
                                                    : ", ")
            .append(vq::cli::BaudRateText(standard[index]));
    }
    // Each entry has to be a run of words with single blanks and no line break, since that is the
    // form the README was brought into above. Backquotes and asterisks are part of the README's
    // source and are compared too. When wording in the README changes, the fixed part of its
    // phrase here has to follow.
    const std::string phrases[] = {
        "2 * (length * " + std::to_string(vq::engine::kSignalDelayNsPerM) + " ns/m + node delay)",
        "whole metres (0 to " + std::to_string(vq::engine::kBusLengthMaxM) + " m)",
        "in whole ns (0 to " + std::to_string(vq::engine::kNodeDelayMaxNs) + " ns)",
        "`2 * (M * " + std::to_string(vq::engine::kSignalDelayNsPerM) + " ns/m + NS)`",
        "the list's " + std::to_string(vq::engine::kListNbFewest) + ".." +
            std::to_string(vq::engine::kListNbMost) + " quanta",
        "**SJW** at most `" + std::string(vq::cli::SjwMaxFormula()) + "`",
        "the CiA recommendation of " + vq::ShortDecimalText(vq::engine::kCiaSamplePointPercent) +
            " %, moved to " + targets,
        "within " + std::to_string(vq::engine::kHostRateDifferenceMaxPercent) +
            " % of the VQ824T's",
        "the setting to take for each of " + rates + " Bd",
        "A sample-point spread above " +
            std::to_string(vq::engine::kSampleSpreadWarnedAbovePoints) + " points is warned",
    };
    // Goes on after a phrase that is missing, so one run reports the complete set of outdated
    // passages.
    for (const std::string& phrase : phrases) {
        EXPECT_NE(readme.find(phrase), std::string::npos) << "README.md lacks " << phrase;
    }
}

// Ties the batch to the single run without any expected text of its own: a block has to be the
// single run's output, then its messages with the line number added, then an empty line. A change
// to the texts themselves does not touch this test.
TEST(CliBatch, EachBlockIsWhatTheSingleFormWrites) {
    // Chosen for their different ends: 21 MHz is rejected, 1e-303 Bd faults after its first line
    // is written, 1 MHz cannot reach its rate, and the other three give lists. 7.3728 MHz has a
    // period of about 135.63 ns, which is not whole.
    const char* const pairs[][2] = {{"16", "500000"}, {"21", "500000"}, {"16", "1e-303"},
                                    {"1", "1000000"}, {"20", "400000"}, {"7.3728", "115200"}};
    // Collects the same pairs, one per line, for the batch run that follows the loop.
    std::string input;
    std::string blocks;
    int lineNumber = 0;
    for (const auto& pair : pairs) {
        input.append(pair[0]).append(" ").append(pair[1]) += '\n';
        // The single run reports on standard error, while a text batch puts its complaints on
        // standard output. That is why the messages are joined to the output below instead of
        // being compared apart.
        const CliRun single = RunArguments({pair[0], pair[1]});
        // Each message names its line where the single run's names the program alone.
        std::string messages = single.err;
        ++lineNumber;
        // Has no step of its own; the body moves the position on. A pair that is wrong in two ways
        // has two messages, so a single replacement would not do.
        for (std::size_t at = 0; (at = messages.find("vq824t-btr: ", at)) != std::string::npos;) {
            // 12 is the length of "vq824t-btr: ", the ten characters of the name, the colon and
            // the blank. It has to change together with the text searched for in the loop's head.
            messages.replace(at, 12, Line(lineNumber));
            // Skips the text just put in. Line starts with the very prefix that is searched for,
            // so going on from the same place would find it again and the loop would not end.
            at += Line(lineNumber).size();
        }
        // The empty line comes after each block, whether it holds a list, a complaint or both.
        blocks += single.out + messages + "\n";
    }
    const CliRun batch = RunArguments({"--batch"}, input);
    EXPECT_EQ(batch.out, blocks);
    // The batch ends with the most serious status of its pairs: the fault of 1e-303 Bd wins over
    // the rejection of 21 MHz and over the pairs that succeed, although it stands neither first
    // nor last.
    EXPECT_EQ(batch.status, kStatusFault);
}

// `--batch FILE` in each place the file may stand reads what standard input would give.
TEST(CliBatch, ReadsTheNamedFileAsStandardInput) {
    // The pair in the middle is out of range on purpose. It gives a status other than 0 and, for
    // csv, a complaint on standard error, so the comparison below has something to compare in each
    // of its three parts.
    const std::string pairs = "16 500000\n21 500000\n20 1M\n";
    // The process number in the name keeps test processes that run at the same time from writing
    // or removing each other's file.
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("cli_test_pairs_" + std::to_string(::getpid()) + ".txt");
    // The stream is a temporary that is closed at the end of this statement, so the text is in the
    // file before the first run opens it. Binary mode keeps the line feeds as they are.
    std::ofstream(file, std::ios::binary) << pairs;
    // Kept in a variable because the argument lists below store only its c_str(). A string made on
    // the spot would be gone before the run reads it.
    const std::string path = file.string();
    // The form with the equals sign is one single argument. It is stored for the same reason as
    // the path.
    const std::string option = "--batch=" + path;
    // Two formats because they treat the rejected pair differently: text puts the complaint into
    // the output, csv sends it to standard error. The string lives for one pass of the loop, which
    // covers the runs that use its pointer.
    for (const std::string format : {"text", "csv"}) {
        // The reference: --batch without a file, with the pairs on standard input.
        const CliRun fromInput = RunArguments({"--format", format.c_str(), "--batch"}, pairs);
        // Guards the comparison below: had both kinds of run failed for some other common reason,
        // their equal results would prove nothing.
        ASSERT_EQ(fromInput.status, kStatusRejected);
        // The file directly behind --batch, the file after other options, and the file joined with
        // an equals sign. In the second form the path stands where a CPU frequency would, and it
        // still has to be taken as the batch's file.
        for (const Arguments& arguments :
             {Arguments{"--format", format.c_str(), "--batch", path.c_str()},
              Arguments{"--batch", "--format", format.c_str(), path.c_str()},
              Arguments{option.c_str(), "--format", format.c_str()}}) {
            // Uses the first three arguments, which is as many as the shortest of these lists
            // holds.
            SCOPED_TRACE(std::string(arguments[0]) + " " + arguments[1] + " " + arguments[2]);
            // Standard input gets a different pair here, a valid one that would end with status 0.
            // A program that read it instead of the file would give another status and another
            // output.
            const CliRun fromFile = RunArguments(arguments, "20 1M\n");
            EXPECT_EQ(fromFile.status, fromInput.status);
            EXPECT_EQ(fromFile.out, fromInput.out);
            EXPECT_EQ(fromFile.err, fromInput.err);
        }
    }
    std::filesystem::remove(file);
}

// A line feed ends a line and does not start a new one, so "a\nb\n" gives two entries and not
// three. Empty lines in between are kept, and a last line without a line feed counts. The tests
// rely on this when they compare the number of lines with the number of records.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // The line is declared in the loop's head and reused; push_back stores a copy of it.
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Splits at each comma and knows nothing of quotation marks, so it fits the proposals' records but
// not the host's, which hold quoted cells with commas and line breaks. An empty cell in the middle
// is kept as an empty string, while one behind a last comma is not reported. The proposals' last
// column, below_reference, is true or false and so is not empty.
std::vector<std::string> CsvFields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream stream(line);
    for (std::string field; std::getline(stream, field, ',');) {
        fields.push_back(field);
    }
    return fields;
}

// Where the host is matched, a VQ824T setting that no host can help is said under its line:
// one 2.4 % off with a margin below 0, one whose only margin is 1.55 % off a standard node.
TEST(CliHost, TheVq824tSettingsOwnStateStandsUnderItsLine) {
    // Local to this test: it needs the start of the output only, whereas CliCase compares the
    // whole of it.
    struct Case {
        Arguments arguments;
        std::string lines; // the VQ824T's lines, before the host's
    };
    // The first two reach the same register by two ways and have to give the same lines. 0x1E40
    // has 18 quanta, so 3.6864 MHz / (2 * 18) is 102400 Bd, 2.4 % fast. Its tolerance is min(2 /
    // (2 * (13 * 18 - 2)), 2 / (20 * 18)) = 0.43 %, and 0.43 - 2.40 leaves -1.97 %. --baud is
    // needed in the second, as a register alone brings no wanted rate. The last case is a good
    // setting, which gets no remark.
    const Case cases[] = {
        {{"--host", "sja1000@8", "3.6864", "100k"},
         "VQ824T at 3.6864 MHz for 100000 Bd: BTR=1E40 (SJW 2), rate 102400 Bd, sample point "
         "88.89 %\n"
         "  the VQ824T's setting itself is 2.40 % off, a margin of -1.97 %: no host can make this "
         "bus work\n"},
        {{"--host", "sja1000@8", "--decode", "1E40", "3.6864", "--baud", "100k"},
         "VQ824T at 3.6864 MHz for 100000 Bd: BTR=1E40 (SJW 2), rate 102400 Bd, sample point "
         "88.89 %\n"
         "  the VQ824T's setting itself is 2.40 % off, a margin of -1.97 %: no host can make this "
         "bus work\n"},
        {{"--host", "sja1000@8", "12.288", "50k"},
         "VQ824T at 12.288 MHz for 50000 Bd: BTR=44CA (SJW 4), rate 50776.8595041322 Bd, sample "
         "point 54.55 %\n"
         "  the VQ824T's setting itself is not for a typical bus: +1.55 % off: more than the "
         "0.63 % that it and a standard 50000 Bd node can absorb together, even with perfect "
         "oscillators as --ppm 0 assumes\n"},
        {{"--host", "sja1000@8", "16", "500k"},
         "VQ824T at 16 MHz for 500000 Bd: BTR=1C40 (SJW 2), rate 500000 Bd, sample point "
         "87.50 %\n"},
    };
    for (const Case& c : cases) {
        const CliRun run = RunArguments(c.arguments);
        // Shows the whole output when a check fails, since the check below only says true or
        // false.
        SCOPED_TRACE(run.out);
        EXPECT_EQ(run.status, kStatusOk);
        // The host's line has to follow at once. This is what tests the last case: a remark under
        // a good setting would stand between the two and break the match.
        EXPECT_TRUE(run.out.starts_with(c.lines + "sja1000 at 8 MHz: "));
    }
    // The records carry the VQ824T record's flags.
    Arguments json = {"--host", "sja1000@8", "--format", "json", "12.288", "50k"};
    // parse throws on text that is not JSON, which fails the test here, before any value is looked
    // up.
    const nlohmann::json records = nlohmann::json::parse(RunArguments(json).out);
    EXPECT_EQ(records.at(0).at("below_reference"), true);
    // The two flags are independent. This setting keeps a margin of 0.26 % of its own, so it is
    // not below the smallest margin asked for, although a standard node beside it cannot bridge
    // the difference in rate.
    EXPECT_EQ(records.at(0).at("below_min_margin"), false);
    // The setting tolerates 1.81 %, so the standard node's 1 / 320 decides: 2 * 3125 = 6250 ppm,
    // less the 15537 ppm that 50776.86 Bd lies above 50000 Bd, is about -9287 ppm.
    EXPECT_LT(records.at(0).at("reference_budget_ppm").get<double>(), 0);
}

TEST(CliRecords, JsonCarriesTheNumbersOfEachProposal) {
    // 400000 Bd at 20 MHz is reached exactly by the first setting and missed by the next two, one
    // above and one below, so a single run serves the checks on exact values and on both signs of
    // the error.
    const CliRun run = RunArguments({"--format", "json", "20", "400000"});
    ASSERT_EQ(run.status, kStatusOk);
    const nlohmann::json records = nlohmann::json::parse(run.out);
    ASSERT_TRUE(records.is_array());
    // The text form writes one line per proposal below two lines with the oscillator period and
    // the bit time, hence the 2. The count thus comes from the other format and not from a fixed
    // number.
    EXPECT_EQ(records.size(), Lines(RunArguments({"20", "400000"}).out).size() - 2);

    // A brace list made up of pairs that start with a string becomes a JSON object. 0x7F00 is
    // NTseg1 15 + 1 = 16 and NTseg2 7 + 1 = 8, so 25 quanta with the synchronisation segment, and
    // 20 MHz / (2 * 25) = 400000 Bd.
    const nlohmann::json expectedFirst = {
        {"cpu_mhz", 20.0},
        {"baud_bd", 400000.0},
        {"tosc_ns", 50.0},
        {"tbit_us", 2.5},
        {"brp", 0},
        {"ntseg1", 16},
        {"ntseg2", 8},
        {"btr", "0x7F00"},
        {"baudrate_real", 400000.0},
        {"baudrate_error_percent", 0.0},
        {"sp", 68.0},
        {"nb", 25},
        {"tq_ns", 100.0},
        // 17 of 25 quanta; no propagation delay; SJW min(4, 16, 8) in bits 6-7;
        // min(8 / (2 * (13 * 25 - 8)), 4 / (20 * 25)) = 0.8 %, all of it left. The rate is
        // exact, so the margin lasts while 1 quantum of phase segment 1 is left: 15 quanta of
        // 100 ns for the round trip.
        {"sp_real_percent", 68.0},
        {"prop_seg_tq", 0},
        {"ps1_tq", 16},
        {"ps2_tq", 8},
        {"sjw_max_tq", 4},
        {"btr_sjw_max", "0x7FC0"},
        {"tolerance_percent", 0.8},
        {"margin_percent", 0.8},
        // 2 * min(0.8, 1 / 320) % of a standard 400000 Bd node, exact rate.
        {"reference_budget_ppm", 6250.0},
        {"max_round_trip_ns", 1500.0},
        {"recommended", true},
        {"below_min_margin", false},
        {"below_reference", false},
    };
    // Compares the complete object, so an added, missing or renamed field fails as well.
    // nlohmann::json keeps its keys sorted, which means that the order of the fields is not tested
    // here.
    EXPECT_EQ(records.at(0), expectedFirst);
    // Starts at 1 because the first record was compared in full above and is the recommended one.
    // Together the two checks say that exactly one setting is recommended.
    for (std::size_t index = 1; index < records.size(); ++index) {
        EXPECT_EQ(records.at(index).at("recommended"), false) << index;
    }
    // Whole doubles stay floating-point numbers for a reader, counts stay integers.
    EXPECT_TRUE(records.at(0).at("brp").is_number_integer());
    // 400000.0 has to keep its decimal point in the document. Equality alone would not notice a
    // lost one, since this library treats 400000 and 400000.0 as equal.
    EXPECT_TRUE(records.at(0).at("baudrate_real").is_number_float());
    EXPECT_TRUE(records.at(0).at("baudrate_error_percent").is_number_float());
    // (real - wanted) / wanted * 100: 20 MHz / (2 * 2 * 12) = 416666.67 Bd is 25/6 % above
    // 400000 Bd, 20 MHz / (2 * 2 * 13) = 384615.38 Bd is 50/13 % below.
    EXPECT_EQ(records.at(1).at("btr"), "0x7201");
    // 0x7201 has BRP 1 and 1 + 3 + 8 = 12 quanta, the 2 * 2 * 12 of the formula. 25/6 has no exact
    // double, so the comparison leaves a small distance for rounding.
    EXPECT_NEAR(records.at(1).at("baudrate_error_percent").get<double>(), 25.0 / 6.0, 1e-9);
    EXPECT_EQ(records.at(2).at("btr"), "0x7301");
    // 0x7301 is one quantum longer, 13 in total, which takes the rate below the wanted one. The
    // sign has to survive into the record: slower is negative.
    EXPECT_NEAR(records.at(2).at("baudrate_error_percent").get<double>(), -50.0 / 13.0, 1e-9);
}

// Each CSV value reads back as the JSON record's value; the CSV columns are the JSON keys.
TEST(CliRecords, CsvHasTheJsonFieldsAndRoundTripValues) {
    // The pairs bring different kinds of value: whole ones, a clock with decimals, 10000 Bd at 12
    // MHz with its large prescalers (600 quanta at BRP 0 have to be brought down to at most 25),
    // and empty ones. For the last, 1000 ns are 8 quanta of 125 ns, more than the 7 of NTseg1 in
    // 7600, so that record has no tolerance to give.
    for (const Arguments& pair :
         {Arguments{"16", "500000"}, Arguments{"7.3728", "115200"}, Arguments{"12", "10000"},
          Arguments{"--prop-delay", "1000", "16", "500000"}}) {
        // The format's options go first and the pair is added behind them, so both runs get the
        // same remaining arguments, options of the pair included.
        Arguments json{"--format", "json"};
        Arguments csv{"--format", "csv"};
        json.insert(json.end(), pair.begin(), pair.end());
        csv.insert(csv.end(), pair.begin(), pair.end());
        const nlohmann::json records = nlohmann::json::parse(RunArguments(json).out);
        const std::vector<std::string> lines = Lines(RunArguments(csv).out);
        // One line for the header and one per record. This has to hold before the loop below takes
        // lines by the record's index, so it stops the test when it does not.
        ASSERT_EQ(lines.size(), 1 + records.size());

        const std::vector<std::string> header = CsvFields(lines[0]);
        // Equal counts here, together with the lookup of each column's name in the record below,
        // make the two sets of names the same. Neither check would be enough alone: a column
        // missing from the csv passes the lookup.
        ASSERT_EQ(header.size(), records.at(0).size());
        for (std::size_t row = 0; row < records.size(); ++row) {
            const std::vector<std::string> values = CsvFields(lines[row + 1]);
            // A row of another length would put values under the wrong names or read past the end
            // of the list, so the test ends here in that case.
            ASSERT_EQ(values.size(), header.size());
            for (std::size_t column = 0; column < header.size(); ++column) {
                // at() throws for a column that is no key of the record, which reports a csv name
                // that json does not have.
                const nlohmann::json& expected = records[row].at(header[column]);
                const std::string& text = values[column];
                // The register values are strings in both formats and are compared as text.
                // Reading "0x7600" as a number would stop at the x.
                if (expected.is_string()) {
                    EXPECT_EQ(text, expected.get<std::string>());
                    continue;
                }
                // A value that does not exist is null in json and an empty cell in csv. For a
                // boolean dump() gives true or false, the words that csv uses.
                if (expected.is_boolean() || expected.is_null()) {
                    EXPECT_EQ(text, expected.is_null() ? "" : expected.dump());
                    continue;
                }
                double value = 0;
                // from_chars does not depend on the locale, so a decimal comma set on the machine
                // cannot change the result. It stops at the first character that does not belong
                // to a number.
                const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
                // The number has to fill the whole cell; a unit or a blank behind it would leave
                // the end of the read short of the end of the text.
                EXPECT_EQ(read.ptr, text.data() + text.size()) << text;
                // Compares without any tolerance: the csv text has to hold enough digits to give
                // back the very same double, as 0.48543689320388345 does.
                EXPECT_EQ(value, expected.get<double>()) << header[column] << " = " << text;
            }
        }
    }
}

// Whatever the batch holds, the output stays one JSON array or one table with one header. The
// complaints go to standard error, where they cannot break the document.
TEST(CliRecords, BatchWritesOneDocument) {
    // Has an answered pair at each end and, between them, a blank line, a CPU frequency out of
    // range, a line that is no pair and a rate that faults. None of those four adds a record, and
    // none may stop the batch before the last pair.
    const std::string input = "16 500000\n\n21 500000\nfoo\n16 1e-303\n20 400000\n";
    // 11 settings for 500000 Bd at 16 MHz and 13 for 400000 Bd at 20 MHz.
    const std::size_t proposals = 11 + 13;

    const CliRun json = RunArguments({"--batch", "--format", "json"}, input);
    EXPECT_EQ(json.status, kStatusFault);
    const nlohmann::json records = nlohmann::json::parse(json.out);
    // Stops the test when the count is wrong, because front() and back() below need at least one
    // record.
    ASSERT_EQ(records.size(), proposals);
    // First and last record show that the pairs keep the order of the input, with no split between
    // them.
    EXPECT_EQ(records.front().at("cpu_mhz"), 16.0);
    EXPECT_EQ(records.back().at("cpu_mhz"), 20.0);

    const CliRun csv = RunArguments({"--batch", "--format", "csv"}, input);
    EXPECT_EQ(csv.status, kStatusFault);
    // The 1 is the header: a header repeated for the second pair would show up here as a line too
    // many.
    EXPECT_EQ(Lines(csv.out).size(), 1 + proposals);
    // The complaints do not depend on the format of the records: the same lines are refused in the
    // same words.
    EXPECT_EQ(csv.err, json.err);
}

} // namespace

namespace {

// The names of the record's fields, then of the host's.
std::vector<std::string> FieldNames(const vq::cli::RecordKind& record,
                                    const vq::cli::RecordKind& host) {
    // Gathers the expected names from the program's own tables, so a field added there is expected
    // in the output without a change here.
    std::vector<std::string> names;
    // A brace list cannot hold references, so the two kinds are passed by address. Their order is
    // the order expected in the record: the VQ824T's fields first.
    for (const vq::cli::RecordKind* kind : {&record, &host}) {
        for (const vq::cli::Field field : kind->fields) {
            // A kind lists its fields as values of an enumeration-like type; RowOf looks up the
            // row that carries the name. emplace_back builds the std::string in place.
            names.emplace_back(vq::cli::RowOf(field).name);
        }
    }
    return names;
}

// Takes the ordered type on purpose: it keeps the keys as they stand in the document, while plain
// nlohmann::json would return them sorted and hide a wrong order.
std::vector<std::string> Keys(const nlohmann::ordered_json& record) {
    std::vector<std::string> keys;
    for (const auto& item : record.items()) {
        keys.push_back(item.key());
    }
    return keys;
}

// Each --host record is the recommended record as --format json writes it, then the host's fields
// in their order; a host beyond 1 % has a null command and null registers.
TEST(CliHost, JsonRecordIsTheRecommendedRecordThenTheHostFields) {
    // Three hosts for one setting: two that can follow 1000000 Bd at 8 MHz and, last, one at 7.3
    // MHz that cannot. The same controller appears twice with different clocks, so a record is
    // tied to the entry and not to the controller's name.
    const CliRun run =
        RunArguments({"--host", "sja1000@8,mcp251x@8,sja1000@7.3", "--format", "json", "16", "1M"});
    ASSERT_EQ(run.status, kStatusOk);
    // The third host does not make the run fail: the status stays 0 and the reason for its empty
    // fields goes to standard error, outside the document.
    EXPECT_EQ(run.err, "vq824t-btr: warning: sja1000 cannot come within 1 % of the VQ824T's real "
                       "rate at this clock, so no ip link command and no register values are "
                       "given.\n");
    const auto records = nlohmann::ordered_json::parse(run.out);
    ASSERT_EQ(records.size(), 3u);
    // The recommended record's fields, then the host's. The lists are compared in order below, so
    // a field that moves is noticed as well.
    const std::vector<std::string> keys =
        FieldNames(vq::cli::kProposalRecord, vq::cli::kHostRecord);
    for (const auto& record : records) {
        EXPECT_EQ(Keys(record), keys);
        EXPECT_EQ(record["recommended"], true);
        // The same for the three records, since there is one VQ824T setting and only the host
        // changes: 0x1440 has 1 + 5 + 2 = 8 quanta and SJW 2, and 16 MHz / (2 * 8) is 1000000 Bd.
        EXPECT_EQ(record["btr_sjw_max"], "0x1440");
    }
    // The SJA1000 stores values less 1: 0x40 is SJW 2 in the two high bits with prescaler 1, and
    // 0x14 is time segment 1 of 5 in the low digit and time segment 2 of 2 in the high one.
    EXPECT_EQ(records[0]["registers"], (nlohmann::json{{"BTR0", "0x40"}, {"BTR1", "0x14"}}));
    // 1 + 2 + 3 + 2 = 8 quanta of 125 ns make the 1000 ns of one bit. The kernel takes time
    // segment 1 in two parts, here the 5 quanta as 2 and 3.
    EXPECT_EQ(records[0]["ip_link"],
              "ip link set can0 type can tq 125 prop-seg 2 phase-seg1 3 phase-seg2 2 sjw 2");
    // The MCP251x's SJW stays below its phase segment 2 of 2: SJW 1, CNF1's SJW bits 0.
    EXPECT_EQ(records[1]["registers"],
              (nlohmann::json{{"CNF1", "0x00"}, {"CNF2", "0x91"}, {"CNF3", "0x01"}}));
    // Null and not an empty string or a missing key: the list of keys was found complete above, so
    // a reader meets the same fields in each record.
    EXPECT_TRUE(records[2]["ip_link"].is_null());
    EXPECT_TRUE(records[2]["registers"].is_null());
    // Confirms that the third record is the host given third, so the records follow the order of
    // --host.
    EXPECT_EQ(records[2]["host_clock_mhz"], 7.3);
}

// With --decode, each --host record is --decode's record (the register's own SJW, no wanted rate
// without --baud), then the host's fields.
TEST(CliHost, DecodeRecordIsTheRegistersRecordThenTheHostFields) {
    // 0x1CC0 differs from the valid 0x1C40 in its SJW alone, 4 instead of 2, which is more than
    // its phase segment 2 of 2 quanta. A register that is already set is reported as it stands and
    // not corrected.
    const CliRun run =
        RunArguments({"--host", "sja1000@8", "--decode", "1CC0", "16", "--format", "json"});
    ASSERT_EQ(run.status, kStatusOk);
    // The warning about the register goes to standard error, and the status stays 0, so the
    // matching host is still worked out.
    EXPECT_EQ(run.err, "vq824t-btr: warning: SJW 4 quanta exceeds phase segment 2 (2 quanta)\n");
    const auto records = nlohmann::ordered_json::parse(run.out);
    ASSERT_EQ(records.size(), 1u);
    // The first part comes from the kind of record that --decode writes, which has fields such as
    // sjw_tq and lacks the recommendation flags of the other kind.
    EXPECT_EQ(Keys(records[0]), FieldNames(vq::cli::kDecodeRecord, vq::cli::kHostRecord));
    EXPECT_EQ(records[0]["btr"], "0x1CC0");
    EXPECT_EQ(records[0]["sjw_tq"], 4);
    // The real rate of 500000 Bd is a result and not a wish, so it does not slip into the field
    // for the wanted rate.
    EXPECT_TRUE(records[0]["baud_bd"].is_null());
    // The host does not copy the register's SJW of 4: its own phase segment 2 of 2 quanta limits
    // it to 2. Hence 0x40, SJW 2 less 1 in the two high bits, in the register below.
    EXPECT_EQ(records[0]["host_sjw_tq"], 2);
    EXPECT_EQ(records[0]["registers"], (nlohmann::json{{"BTR0", "0x40"}, {"BTR1", "0x1C"}}));
}

// The bus report's document: its keys, a node's and a pair's fields, and a VQ824T node's best
// setting.
TEST(CliBus, JsonReportHasEveryNodeAndPair) {
    // The bus file comes through standard input, which the "-" stands for, so the test needs no
    // file on disk.
    const CliRun run = RunArguments({"--bus", "-", "--format", "json"}, kTwoNodeBus);
    ASSERT_EQ(run.status, kStatusOk);
    EXPECT_EQ(run.err, "");
    const auto report = nlohmann::ordered_json::parse(run.out);
    // Collects the top-level names in the order of the document, which the ordered type keeps.
    std::vector<std::string> keys;
    for (const auto& item : report.items()) {
        keys.push_back(item.key());
    }
    // The comparison includes the order. Both lists of findings are present even when they are
    // empty, so a program that reads the report need not ask whether they exist.
    EXPECT_EQ(keys, (std::vector<std::string>{"nodes", "pairs", "sample_point_spread_points",
                                              "warnings", "failures", "ok"}));
    EXPECT_EQ(report["ok"], true);
    // A reference into the report and not a copy, valid as long as the report is. The nodes keep
    // the order of the bus file, so index 0 is the gateway.
    const auto& gateway = report["nodes"][0];
    EXPECT_EQ(gateway["name"], "gateway");
    EXPECT_EQ(gateway["controller"], "VQ824T");
    // Bits 6-7 of 0x1C40 hold 1, which stands for an SJW of 2.
    EXPECT_EQ(gateway["sjw"], 2);
    // 1C40 is already the best setting for this bus.
    EXPECT_EQ(gateway["best_btr"], "0x1C40");
    // Follows from the line above: the best setting is the one in use, so changing it would gain
    // nothing. The text report says the same in words.
    EXPECT_EQ(gateway["gain_ppm"], 0.0);
    EXPECT_EQ(gateway["best_is_current"], true);
    // Empty because the bus file gives an oscillator tolerance and a delay for both nodes. A value
    // of 0 that is written down counts as given.
    EXPECT_EQ(report["warnings"], nlohmann::json::array());
    const auto& adapter = report["nodes"][1];
    // A best register value exists for a VQ824T node alone, and for other controllers the key is
    // left out. That differs from a VQ824T node on a bus of one, which has the key with null.
    EXPECT_FALSE(adapter.contains("best_btr"));
    // SJW 1 decides: 1 / (20 * 16) = 0.3125 %, less than what the phase segments allow, 2 / (2 *
    // (13 * 16 - 2)) = 0.4854 %.
    EXPECT_EQ(adapter["tolerance_percent"], 0.3125);
    EXPECT_EQ(adapter["rate_bd"], 500000.0);
    // Two nodes make a single pair, named in the order of the file.
    const auto& pair = report["pairs"][0];
    EXPECT_EQ(pair["a"], "gateway");
    EXPECT_EQ(pair["b"], "PC adapter");
    // Twice the smaller tolerance of the two nodes: 2 * min(0.4854, 0.3125) % = 6250 ppm, with no
    // difference in rate to take off.
    EXPECT_EQ(pair["oscillator_budget_ppm"], 6250.0);
    // What the budget leaves after the tolerances of both oscillators. Those are 0 ppm here, so
    // the slack equals the budget.
    EXPECT_EQ(pair["slack_ppm"], 6250.0);
    EXPECT_EQ(pair["ok"], true);
}

// Each warning and failure in json is its kind, for a program, beside its sentence.
TEST(CliBus, JsonFindingsCarryTheirKind) {
    // 40 m at 5 ns per metre is a round trip of 2 * 200 = 400 ns, or 3.2 quanta of 125 ns, rounded
    // up to 4. The gateway's 0x3200 has a time segment 1 of 3 quanta and fails. The adapter's 0x14
    // has 5, which leaves it 1 quantum for phase segment 1, so only one failure is expected.
    const CliRun run =
        RunArguments({"--bus", "-", "--format", "json"},
                     "bitrate = 1000000\nlength_m = 40\n[[node]]\nname = \"gateway\"\n"
                     "controller = \"vq824t\"\nclock_mhz = 16\nbtr = \"3200\"\n"
                     "[[node]]\nname = \"PC\"\ncontroller = \"sja1000\"\n"
                     "clock_mhz = 8\nbtr0 = 0\nbtr1 = 0x14\n");
    // A bus that was read and checked but does not work has a status of its own, apart from the
    // one for a file that cannot be understood. The report is still written in full, which the
    // parsing below needs.
    ASSERT_EQ(run.status, vq::cli::kStatusBusFails);
    const auto report = nlohmann::ordered_json::parse(run.out);
    // Compares the whole list, so a second failure or another kind would be noticed. The expected
    // JSON is cut into three raw strings, which the compiler joins again; the blanks at their ends
    // belong to the sentence.
    EXPECT_EQ(
        report["failures"],
        nlohmann::json::parse(R"([{"kind": "propagation", "text": "gateway: the 400 ns round )"
                              R"(trip to PC needs 4 quanta, and time segment 1 has 3 quanta )"
                              R"((375 ns): no quantum is left for phase segment 1."}])"));
    // Stops the test when the count is wrong, because the checks below take the warnings by index.
    ASSERT_EQ(report["warnings"].size(), 3u);
    // The file gives neither ppm nor delay_ns for its nodes. That makes one warning per missing
    // quantity and not one per node, so two nodes lead to two such warnings in total.
    EXPECT_EQ(report["warnings"][0]["kind"], "oscillator_tolerance_missing");
    EXPECT_EQ(report["warnings"][1]["kind"], "delay_missing");
    // The gateway samples at (1 + 3) / 8 = 50 % and the adapter at (1 + 5) / 8 = 75 %, a spread of
    // 25 points.
    EXPECT_EQ(report["warnings"][2]["kind"], "sample_point_spread");
    // Checks just the start, with the figure derived from the two nodes, and leaves the rest of
    // the sentence open.
    EXPECT_TRUE(report["warnings"][2]["text"].get<std::string>().starts_with(
        "The sample points spread over 25 points"));
}

} // namespace
