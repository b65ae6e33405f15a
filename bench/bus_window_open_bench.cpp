// Open… in the bus window: the longest time the window's event loop stood still while a bus file
// of 10, 100 and 1,000 nodes was read, checked and shown, and the time until it was shown. A
// timer that asks to run every millisecond measures the stalls.
//   bus_window_open_bench
#include "app/application.h"
#include "ui/bus_window/bus_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

QByteArray BusText(int nodes) {
    QByteArray text = "bitrate = 500000\nlength_m = 40\n";
    for (int node = 0; node < nodes; ++node) {
        text += "\n[[node]]\nname = \"n" + QByteArray::number(node) +
                "\"\ncontroller = \"VQ824T\"\nclock_mhz = 16\nbtr = \"1C40\"\nppm = 100\n"
                "delay_ns = 150\n";
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    vq::app::PrepareApplication();
    QTemporaryDir folder;
    std::printf("%-6s %14s %14s\n", "nodes", "longest stall", "until shown");
    for (const int nodes : {10, 100, 1000}) {
        const QString path = QDir(folder.path()).filePath(QStringLiteral("bus.toml"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(BusText(nodes)) < 0 || !file.flush()) {
            std::fprintf(stderr, "bus_window_open_bench: cannot write %s\n", qPrintable(path));
            return 1;
        }
        file.close();
        vq::ui::BusWindow window;
        window.show();
        QApplication::processEvents();
        QElapsedTimer sinceTick;
        qint64 longestStallMs = 0;
        QTimer ticks;
        ticks.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticks, &QTimer::timeout,
                         [&] { longestStallMs = std::max(longestStallMs, sinceTick.restart()); });
        ticks.start(1);
        QElapsedTimer total;
        total.start();
        sinceTick.start();
        window.OpenFile(path);
        longestStallMs = std::max(longestStallMs, sinceTick.elapsed());
        while (window.Model().rowCount() != nodes) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        QApplication::processEvents();
        std::printf("%-6d %11lld ms %11lld ms\n", nodes, static_cast<long long>(longestStallMs),
                    static_cast<long long>(total.elapsed()));
    }
    return 0;
}
