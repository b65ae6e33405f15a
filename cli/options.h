// The command line's arguments and options: their definitions (CLI11), the validators that read
// their values (strictly, as cli/strict_number.h does), and which kind of run they ask for. Each
// kind of run is a row of one table: the options that select it, those it takes, and the
// formats it writes; an option that does not fit the run or its format is a usage error that
// names both.
#pragma once

#include "cli/host_forms.h"
#include "cli/result_writers.h"
#include "cli/streams.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vq::cli {

enum class Run {
    Pair,          // CPU_MHZ BAUD_BD: the window's list or the records (cli/run_pair.h)
    StandardRates, // CPU_MHZ alone (cli/run_standard_rates.h)
    Batch,         // --batch (cli/run_batch.h)
    Clocks,        // --clocks (cli/run_clocks.h)
    Decode,        // --decode (cli/run_decode.h)
    Controllers,   // --controllers (cli/run_controllers.h)
    Host,          // --host with CPU_MHZ BAUD_BD (cli/run_host.h)
    HostDecode,    // --host with --decode (cli/run_host.h)
    Bus,           // --bus (cli/run_bus.h)
};

// What the command line asks for, its values read and checked.
struct CommandLine {
    Run run = Run::Pair;
    Format format = Format::Text;
    std::string cpuText;  // CPU_MHZ, or that of --decode, as typed: read by the run
    std::string baudText; // BAUD_BD as typed
    bool asTyped = false; // --as-typed
    RecordOptions options;
    std::uint16_t BTR = 0;                    // --decode
    std::optional<double> decodeRateBd;       // --baud
    std::vector<double> clockRatesBd;         // --clocks
    std::vector<double> clocksMhz;            // --clock-range, else the common clocks
    std::optional<std::string> hosts;         // --host CONTROLLER@CLOCK_MHZ[,...]
    std::optional<std::string> hostJsonFiles; // --host-json FILE[,...]
    bool hostJsonFirst = false;               // --host-json given before --host
    std::string busPath;                      // --bus FILE, "-" for standard input
    std::string batchPath;                    // --batch [FILE]; empty or "-" for standard input
    // --show FORM[,FORM]: the forms of each host's setting in the text of --host.
    HostForms hostForms = kDefaultHostForms;
};

// A command line refused: what() is CLI11's message or the table's, with the usage where CLI11
// gives it, each line shown as a quote is.
class UsageError : public InvalidArgument {
public:
    using InvalidArgument::InvalidArgument;
};

// Reads the command line `argv` into `line`: true when the run is to go ahead, false after
// writing --help or --version on `out`. Throws UsageError for a command line it refuses.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine& line, Output& out);

} // namespace vq::cli
