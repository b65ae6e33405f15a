#include "cli/cli_app.h"

#include <unistd.h>

#include <csignal>

int main(int argc, char** argv) {
    // A reader that goes away (`| head -1`) makes the next write fail with EPIPE, which the
    // command line reports by its status, instead of ending the process with a signal.
    std::signal(SIGPIPE, SIG_IGN);
    vq::cli::FileInput in(STDIN_FILENO);
    vq::cli::FileOutput out(STDOUT_FILENO);
    vq::cli::FileOutput err(STDERR_FILENO);
    return vq::cli::RunCli(argc, argv, in, out, err);
}
