// `vq824t-btr --host CONTROLLER@CLOCK_MHZ[,...] CPU BAUD` (or `--host-json FILE[,...]`): the
// Linux host adapters' settings that match the VQ824T's recommended setting
// (engine/analysis/host_match.h), one record per host.
//
// Each record is the VQ824T's record as --format csv or json writes it, followed by the host's
// fields (kHostRecord, cli/records/field_table.h). Text gives the same in lines:
//   VQ824T at 16 MHz for 500000 Bd: BTR=1C40 (SJW 2), rate 500000 Bd, sample point 87.50 %
//   sja1000 at 8 MHz: tq 125 ns (brp 1), prop-seg 6, phase-seg1 7, phase-seg2 2, sjw 2
//     rate 500000 Bd (+0 ppm), sample point 87.50 % (+0.00 points), oscillator budget 9709 ppm
//     ip link set can0 type can tq 125 prop-seg 6 phase-seg1 7 phase-seg2 2 sjw 2
//     registers BTR0=40 BTR1=1C
// (the forms after the figures as --show chooses them, cli/host_forms.h; these are its default).
// A host that cannot come within 1 % of the VQ824T's rate gets its figures, no command and a
// warning (in text among its lines; with csv and json on standard error).
#pragma once

#include "cli/host_forms.h"
#include "cli/result_writers.h"
#include "cli/run_decode.h"
#include "cli/streams.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vq::cli {

// The hosts of a run: those of --host, and the adapters that --host-json's files describe
// (`ip -details -json link show DEVICE` output, files/bus_file.h), listed in the order of the
// two options.
struct HostList {
    std::optional<std::string> specs;      // as given: CONTROLLER@CLOCK_MHZ[,...]
    std::optional<std::string> json_files; // as given: FILE[,...]
    bool json_first = false;               // --host-json came before --host
};

struct HostRun {
    HostList hosts;
    double cpu_mhz = 0;
    double baud_bd = 0;
    RecordOptions options;               // --prop-delay and the choice's other options
    HostForms shown = kDefaultHostForms; // --show: the forms of the text
};

// Writes the records in `format` (text, csv or json); kStatusOk whatever the match. A host
// given as anything but CONTROLLER@CLOCK_MHZ (a row of engine/controllers/controller_table.h by its
// name or kernel name, a clock in MHz read to whole Hz), or a clock or delay beyond a bus's, throws
// InvalidArgument before anything is written. So does a --host-json file that cannot be read or
// used, or lacks the device's clock or bittiming_const; a file's controller that the table lacks
// (or has with other limits) is matched by the file's limits alone, with no register form.
int RunHost(const HostRun& run, Format format, Output& out, Output& err);

// RunHost for CPU_MHZ and BAUD_BD as typed, read as a pair's inputs (cli/pair_input.h); throws
// InvalidArgument with their complaints, a line each, when either is no number in range.
int RunHostForPair(const HostList& hosts, std::string_view cpuText, std::string_view baudText,
                   bool asTyped, const RecordOptions& options, HostForms shown, Format format,
                   Output& out, Output& err);

// `--host HOSTS --decode BTR_HEX CPU_MHZ [--baud RATE]`: the hosts matched to a register as it
// is set, with its own SJW. The nominal rate of the bus is --baud, else the register's real
// rate in whole Bd. Each record is the one that --decode writes, followed by the host's fields;
// in text, the register's warnings (cli/run_decode.h) stand under its line. A register --decode
// refuses is a usage error (kStatusRejected); a host RunHost refuses, or a real rate that is no
// CAN rate without --baud, throws InvalidArgument.
int RunHostDecode(const HostList& hosts, const DecodeRequest& request, HostForms shown,
                  Format format, Output& out, Output& err);

} // namespace vq::cli
