// Talks to a top-level window on the running X server the way a window manager does.
//   window_probe ping WINDOW TIMEOUT_MS  -> sends _NET_WM_PING, prints the milliseconds until
//                                           the pong; status 1 when none came in time
//   window_probe close WINDOW            -> sends WM_DELETE_WINDOW, as a title bar's close
//                                           button does
//   window_probe                         -> reads such commands from stdin, one a line, and
//                                           answers each with one line ("timeout" for no pong,
//                                           "sent" for close), for a test that asks often
// WINDOW is a decimal or 0x-prefixed window id, as xdotool prints it.
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <poll.h>
#include <sstream>
#include <string>

namespace {

void SendProtocolMessage(Display* display, Window window, Atom protocol, long stamp) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(protocol);
    event.xclient.data.l[1] = stamp;
    event.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// The client answers a ping by sending the message back to the root window. Qt sends it with
// the structure-notify and substructure-redirect masks, other toolkits with substructure-notify;
// watching the root for both notify masks sees either without acting as a window manager.
// Returns the milliseconds until the pong, or a negative number when none came in time.
double Ping(Display* display, Window window, int timeoutMs) {
    const Atom wmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    const auto start = std::chrono::steady_clock::now();
    const auto elapsedMs = [&] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    };
    static long lastStamp = 0;
    const long stamp = ++lastStamp;
    SendProtocolMessage(display, window, ping, stamp);
    while (elapsedMs() < timeoutMs) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage && event.xclient.message_type == wmProtocols &&
                static_cast<Atom>(event.xclient.data.l[0]) == ping &&
                event.xclient.data.l[1] == stamp &&
                static_cast<Window>(event.xclient.data.l[2]) == window) {
                return elapsedMs();
            }
        }
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, std::max(1, timeoutMs - static_cast<int>(elapsedMs())));
    }
    return -1;
}

// Runs one command; returns its answer line, or an empty text for a command it does not know.
std::string Run(Display* display, const std::string& verb, const std::string& windowText,
                int timeoutMs) {
    char* end = nullptr;
    const Window window = std::strtoul(windowText.c_str(), &end, 0);
    if (*end != '\0' || window == 0) {
        return {};
    }
    if (verb == "ping" && timeoutMs > 0) {
        const double elapsedMs = Ping(display, window, timeoutMs);
        char answer[32];
        std::snprintf(answer, sizeof answer, "%.1f", elapsedMs);
        return elapsedMs < 0 ? "timeout" : answer;
    }
    if (verb == "close") {
        SendProtocolMessage(display, window, XInternAtom(display, "WM_DELETE_WINDOW", False),
                            CurrentTime);
        return "sent";
    }
    return {};
}

// Keeps the probe alive when the window vanishes between the look-up and the message.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "window_probe: cannot open the X display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreXError);
    XSelectInput(display, DefaultRootWindow(display), StructureNotifyMask | SubstructureNotifyMask);
    XSync(display, False);

    if (argc > 1) {
        const std::string answer = argc > 4 ? std::string()
                                            : Run(display, argv[1], argc > 2 ? argv[2] : "",
                                                  argc > 3 ? std::atoi(argv[3]) : 0);
        XCloseDisplay(display);
        if (answer.empty()) {
            std::fprintf(stderr, "usage: window_probe [ping WINDOW TIMEOUT_MS | close WINDOW]\n");
            return 2;
        }
        std::printf("%s\n", answer.c_str());
        return answer == "timeout" ? 1 : 0;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string verb;
        std::string windowText;
        int timeoutMs = 0;
        words >> verb >> windowText >> timeoutMs;
        const std::string answer = Run(display, verb, windowText, timeoutMs);
        std::cout << (answer.empty() ? "unknown command" : answer) << std::endl;
    }
    XCloseDisplay(display);
    return 0;
}
