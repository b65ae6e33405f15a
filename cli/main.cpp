#include "cli/cli_app.h"

#include <iostream>

int main(int argc, char** argv) {
    // A batch writes hundreds of thousands of lines: let the C++ streams buffer on their own,
    // and keep each read from std::cin from flushing std::cout.
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);
    return vq::cli::RunCli(argc, argv, std::cin, std::cout, std::cerr);
}
