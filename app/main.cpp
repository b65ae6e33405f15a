// The entry point. The program takes no command line: arguments are not passed on to Qt.
#include "application.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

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
    return vq::app::Run();
}
