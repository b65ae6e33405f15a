// Times a program's cold start to its first mapped top-level window on the running X server, and
// reads its resident memory at that moment.
//   map_timer RUNS PROGRAM [ARGUMENT...]
//   -> prints the median time in milliseconds, the median resident memory in KiB, then all times
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Start {
    double elapsedMs = -1;
    long residentKiB = -1;
};

// VmRSS of a running process, in KiB.
long ResidentKiB(pid_t process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

Start TimeOneStart(Display* display, char** command) {
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execv(command[0], command);
        _exit(127);
    }
    Start measured;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && event.xmap.event == root) {
            measured.elapsedMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            measured.residentKiB = ResidentKiB(child);
            break;
        }
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XSync(display, True);
    return measured;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: map_timer RUNS PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "map_timer: cannot open the X display\n");
        return 1;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    std::vector<double> times;
    std::vector<long> residents;
    for (int run = 0; run < runs; ++run) {
        const Start measured = TimeOneStart(display, argv + 2);
        times.push_back(measured.elapsedMs);
        residents.push_back(measured.residentKiB);
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    std::sort(residents.begin(), residents.end());
    std::printf("%.1f %ld", sorted[sorted.size() / 2], residents[residents.size() / 2]);
    for (double time : times) {
        std::printf(" %.1f", time);
    }
    std::printf("\n");
    XCloseDisplay(display);
    return 0;
}
