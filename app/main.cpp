// The entry point. The program takes no command line: arguments are not passed on to Qt.
#include "app/application.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

bool DisplayAvailable() {
    const auto isSet = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM");
}

} // namespace

int main(int, char** argv) {
    if (!DisplayAvailable()) {
        std::fprintf(stderr, "vq824t-bit-timing: no display available (DISPLAY and "
                             "WAYLAND_DISPLAY are not set), so the window cannot open.\n");
        return 1;
    }
    int argumentCount = 1;
    QApplication application(argumentCount, argv);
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
