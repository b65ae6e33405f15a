// The command line on any argument list (arguments separated by NUL bytes in the input): it
// never crashes or throws, ends with a status of its table, says something whenever it ends
// (so no failure is silent), and gives the same answer when run again.
#include "cli/cli_app.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/run_cli.h"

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
    // For --batch: one pair with results, one out of range, one that is no pair.
    const std::string input = "16 500000\n30 500000\n16\n";

    const vq::fuzz::CliRun run = vq::fuzz::RunCommandLine(arguments, input);
    std::string command;
    for (const std::string& argument : arguments) {
        command += " [" + argument + "]";
    }
    Check(run.status == vq::cli::kStatusOk || run.status == vq::cli::kStatusRejected ||
              run.status == vq::cli::kStatusFault || run.status == vq::cli::kStatusOutOfMemory,
          "the exit status is one of the table", std::to_string(run.status) + command);
    Check(!run.out.empty() || !run.err.empty(), "every run says something", command);
    // CLI11 keeps the options that exclude each other in the order of their addresses on the
    // heap, which differs between two runs in one process (a program runs once per process):
    // so the help text, which lists them, is left out, and of several exclusions broken at
    // once either may be the one named.
    const vq::fuzz::CliRun again = vq::fuzz::RunCommandLine(arguments, input);
    const bool help = run.out.find("Usage: ") != std::string::npos;
    const auto exclusion = [](const std::string& err) {
        return err.find(" excludes ") != std::string::npos;
    };
    const bool sameError = again.err == run.err || (exclusion(run.err) && exclusion(again.err));
    Check(again.status == run.status && sameError && (help || again.out == run.out),
          "the same command gives the same answer",
          command + "\nfirst " + std::to_string(run.status) + ":\n" + run.out + run.err +
              "\nthen " + std::to_string(again.status) + ":\n" + again.out + again.err);
    return 0;
}
