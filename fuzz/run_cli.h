// The command line run in memory, for the fuzz targets that drive it.
#pragma once

#include "cli/cli_app.h"
#include "cli/streams.h"

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace vq::fuzz {

struct CliRun {
    int status = 0;
    std::string out;
    std::string err;
};

// Runs vq824t-btr with `arguments` (without the program name) and `input` as standard input,
// handed out at most `readSize` bytes per read.
inline CliRun RunCommandLine(const std::vector<std::string>& arguments, const std::string& input,
                             std::size_t readSize = std::numeric_limits<std::size_t>::max()) {
    std::vector<const char*> argv{"vq824t-btr"};
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    vq::cli::TextInput in(input, readSize);
    vq::cli::TextOutput out;
    vq::cli::TextOutput err;
    CliRun run;
    run.status = vq::cli::RunCli(static_cast<int>(argv.size()), argv.data(), in, out, err);
    run.out = std::move(out.text);
    run.err = std::move(err.text);
    return run;
}

} // namespace vq::fuzz
