// The entry point. --help and --version are answered before a display is looked for; Qt takes
// its own options from the rest, and any argument it leaves is a usage error.
#include "app/application.h"
#include "app/command_line.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string_view>

namespace {

// A display to open: named in the environment, or a platform chosen with Qt's -platform option.
bool DisplayAvailable(int argc, char** argv) {
    const auto isSet = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "-platform" || argument == "--platform") {
            return true;
        }
    }
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> status = vq::app::AnswerInformationOptions(argc, argv)) {
        return *status;
    }
    if (!DisplayAvailable(argc, argv)) {
        std::fprintf(stderr, "vq824t-bit-timing: no display available (DISPLAY and "
                             "WAYLAND_DISPLAY are not set), so the window cannot open.\n");
        return 1;
    }
    QApplication application(argc, argv);
    if (const std::optional<int> status = vq::app::RefuseLeftArguments(argc, argv)) {
        return *status;
    }
    vq::app::PrepareApplication();
    // Faults inside the event loop are reported by the windows themselves; this catches only
    // one that stops the main window from loading at all.
    try {
        return vq::app::Run();
    } catch (const std::exception& fault) {
        std::fprintf(stderr, "vq824t-bit-timing: the main window could not be opened: %s\n",
                     fault.what());
        return 1;
    }
}
