#include "cli/cli_app.h"

#include "cli/messages.h"
#include "cli/options.h"
#include "cli/result_writers.h"
#include "cli/run_batch.h"
#include "cli/run_bus.h"
#include "cli/run_clocks.h"
#include "cli/run_controllers.h"
#include "cli/run_decode.h"
#include "cli/run_host.h"
#include "cli/run_pair.h"
#include "cli/run_standard_rates.h"

#include <cerrno>
#include <new>
#include <optional>
#include <string>

namespace vq::cli {
namespace {

HostList HostsOf(const CommandLine& line) {
    return {
        .specs = line.hosts, .json_files = line.hostJsonFiles, .json_first = line.hostJsonFirst};
}

DecodeRequest DecodeRequestOf(const CommandLine& line) {
    return {.BTR = line.BTR,
            .cpuText = line.cpuText,
            .asTyped = line.asTyped,
            .wantedRateBd = line.decodeRateBd,
            .t_prop_ns = line.options.choice.t_prop_ns,
            .nodeDelayNs = line.options.nodeDelayNs};
}

int RunCommand(const CommandLine& line, Input& in, Output& out, Output& err) {
    switch (line.run) {
    case Run::Pair:
        return RunPair(line.cpuText, line.baudText, line.asTyped,
                       *MakeResultWriter(line.format, line.options), out, err);
    case Run::StandardRates:
        return RunStandardRates(line.cpuText, line.asTyped, line.format, line.options, out, err);
    case Run::Batch: {
        const auto run = [&](Input& pairs) {
            return RunBatch(pairs, out, err, line.format, line.asTyped,
                            *MakeResultWriter(line.format, line.options));
        };
        if (line.batchPath.empty() || line.batchPath == "-") {
            return run(in);
        }
        NamedFileInput pairs(line.batchPath);
        return run(pairs);
    }
    case Run::Clocks:
        return RunClocks(line.clocksMhz, line.clockRatesBd, line.options.choice, line.format, out);
    case Run::Decode:
        return RunDecode(DecodeRequestOf(line), line.format, out, err);
    case Run::Controllers:
        return RunControllers(line.format, out);
    case Run::Host:
        return RunHostForPair(HostsOf(line), line.cpuText, line.baudText, line.asTyped,
                              line.options, line.hostForms, line.format, out, err);
    case Run::HostDecode:
        return RunHostDecode(HostsOf(line), DecodeRequestOf(line), line.hostForms, line.format,
                             out, err);
    case Run::Bus:
        return RunBus(line.busPath, line.format, in, out);
    }
    return kStatusFault;
}

// Says why reading or writing failed, unless the reader of the results has gone (a closed pipe,
// `| head -1`): that ends the run quietly.
void TellInputOutputFailure(const InputOutputFailure& failure, Output& err) {
    // Only the message is dropped: RunCli still returns the input or output status for a closed
    // pipe.
    if (failure.errorNumber() == EPIPE) {
        return;
    }
    try {
        err.Write(std::string(failure.what()) + '\n');
    } catch (const InputOutputFailure&) {
        // Standard error failed as well: the exit status is all that is left to tell it.
    }
}

// Runs the command line and turns every fault but a failed read or write into its message.
// `err` is standard error itself; the run's messages go through `messages`.
int RunToEnd(int argc, const char* const* argv, Input& in, Output& out, Output& err,
             Output& messages) {
    try {
        CommandLine line;
        if (!ParseCommandLine(argc, argv, line, out)) {
            return kStatusOk;
        }
        return RunCommand(line, in, out, messages);
    } catch (const InputOutputFailure&) {
        throw;
    } catch (const std::bad_alloc&) {
        // Written without taking memory: what was written before stays, the message follows.
        err.Write(kMessagePrefix);
        err.Write("out of memory\n");
        return StatusOfCurrentFault();
    } catch (...) {
        // A refused input, an arithmetic fault of --decode, or a fault that no step expects:
        // what was written before stays, the message follows it.
        messages.Write(CurrentFaultMessage() + '\n');
        return StatusOfCurrentFault();
    }
}

} // namespace

int RunCli(int argc, const char* const* argv, Input& in, Output& out, Output& err) {
    MessageOutput messages(err);
    try {
        return RunToEnd(argc, argv, in, out, err, messages);
    } catch (const InputOutputFailure& failure) {
        TellInputOutputFailure(failure, messages);
        return StatusOfCurrentFault();
    }
}

} // namespace vq::cli
