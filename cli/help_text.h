// What `vq824t-btr --help` prints, which is also the manual page (help2man): the usage forms,
// the arguments and options as CLI11 lists them but without its notes of which options exclude
// or need which (cli/options.cpp checks those and says so), then the footer: examples, how
// numbers are read, what the figures mean, the record fields, the common clocks, batches, the
// limits, and last the exit statuses (the manual page makes that part its EXIT STATUS section).
#pragma once

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

namespace vq::cli {

// Lists an option as "  --prop-delay NS" or "  -h, --help", with its description beside it.
// `usageForms` are the lines of the usage, each after the program's name.
std::shared_ptr<CLI::Formatter> MakeHelpFormatter(std::vector<std::string> usageForms);

// The help's footer, made only when the help is shown.
std::string HelpFooter();

// The rates answered for CPU_MHZ alone, as typed: "10k 20k ... 1M".
std::string StandardRatesText();

// The help of --sample-point, with its defaults: "sample point aimed at, % (default 87.5,\n80
// above 500k, 75 above 800k)".
std::string SamplePointHelp();

} // namespace vq::cli
