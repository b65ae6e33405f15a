/*
 * Both functions read argv without changing it and give back an optional exit status: a value
 * tells the caller to end with it, an empty one to go on. The information options must be looked
 * for first, since the check for leftovers would refuse --help like any other argument.
 */
#include "app/command_line.h"

#include "runtime/shown_text.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace vq::app {
namespace {

// Has to stay a view of a whole string literal: its data() goes to printf as %s, which needs the
// terminating zero.
constexpr std::string_view kProgramName = "vq824t-bit-timing";

constexpr std::string_view kUsage =
    "Usage: vq824t-bit-timing [QT-OPTIONS]\n"
    "Opens the window that lists the bit timing register (BTR) values of the VQ824T\n"
    "CAN module for a CPU frequency and a baud rate, with the details of each and\n"
    "the check of a whole bus. Qt's own options (such as -platform NAME or\n"
    "-style NAME) are passed on to Qt; the program takes no other argument.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "The same search on the command line: vq824t-btr (vq824t-btr --help).\n";

} // namespace

std::optional<int> AnswerInformationOptions(int argc, const char* const* argv) {
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "-h" || argument == "--help") {
            std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
        } else if (argument == "-V" || argument == "--version") {
            std::printf("%s %s\n", kProgramName.data(), VQ_VERSION_TEXT);
        } else {
            continue;
        }
        // The first match ends the scan, so "--version --help" prints only the version. Flushing
        // here lets a failed write of the buffered text turn the status into 1.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    return std::nullopt;
}

std::optional<int> RefuseLeftArguments(int argc, const char* const* argv) {
    if (argc <= 1) {
        return std::nullopt;
    }
    const std::string shown = ShownText(argv[1]);
    std::fprintf(stderr,
                 "%s: unexpected argument \"%s\": the program takes only Qt's options, --help "
                 "and --version\n",
                 kProgramName.data(), shown.c_str());
    return kUsageErrorStatus;
}

} // namespace vq::app
