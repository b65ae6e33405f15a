// The command line on any argument list (arguments separated by NUL bytes in the input): it
// never crashes or throws, ends with a status of its table, says something whenever it ends
// (so no failure is silent), starts every line of a message with its name, and gives the same
// answer when run again.
#include "cli/cli_app.h"
#include "cli/messages.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/run_cli.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using vq::fuzz::Check;
    // More arguments than this add nothing new to the parse, and only slow the run.
    constexpr std::size_t kMostArguments = 16;
    std::vector<std::string> arguments;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty() && arguments.size() < kMostArguments) {
        const std::size_t end = std::min(rest.find('\0'), rest.size());
        arguments.emplace_back(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    // The files that --batch and --bus name are read from the disk: a path is left out, so that
    // no input reaches a device such as /dev/zero, whose pairs never end.
    if (std::ranges::any_of(arguments, [](const std::string& argument) {
            return argument.find('/') != std::string::npos;
        })) {
        return 0;
    }
    // For --batch: one pair with results, one out of range, one that is no pair.
    const std::string input = "16 500000\n30 500000\n16\n";

    const vq::fuzz::CliRun run = vq::fuzz::RunCommandLine(arguments, input);
    std::string command;
    for (const std::string& argument : arguments) {
        command += " [" + argument + "]";
    }
    // The streams in memory never fail; a file named in the folder may be missing.
    const bool inTable = std::ranges::any_of(
        vq::cli::kExitStatuses, [&run](const auto& status) { return status.status == run.status; });
    const std::string unread = std::string(vq::cli::kMessagePrefix) + "cannot read ";
    const bool namedFileUnread =
        run.err.starts_with(unread) && !run.err.starts_with(unread + "the input: ");
    Check(inTable && (run.status != vq::cli::kStatusInputOutputFailure || namedFileUnread),
          "the exit status is one of the table", std::to_string(run.status) + command);
    Check(!run.out.empty() || !run.err.empty(), "every run says something", command);
    for (std::size_t start = 0; start < run.err.size();) {
        Check(std::string_view(run.err).substr(start).starts_with(vq::cli::kMessagePrefix),
              "every line of a message starts with the program's name",
              run.err.substr(start, 200) + command);
        start = std::min(run.err.find('\n', start), run.err.size() - 1) + 1;
    }
    const vq::fuzz::CliRun again = vq::fuzz::RunCommandLine(arguments, input);
    Check(again.status == run.status && again.err == run.err && again.out == run.out,
          "the same command gives the same answer",
          command + "\nfirst " + std::to_string(run.status) + ":\n" + run.out + run.err +
              "\nthen " + std::to_string(again.status) + ":\n" + again.out + again.err);
    return 0;
}
