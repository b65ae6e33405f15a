// The bus window at real size: Open… of a bus of 100, 300 and 1,000 nodes until the window has
// shown and painted it, then one edit of a node (a new oscillator tolerance, as a cell's editor
// gives it) until painted again; the median of 3 of each (goals: 100 nodes within 20 ms, 1,000
// within 1 s). The nodes are VQ824Ts at 16 MHz and up in steps of 4 kHz, so that every one has
// a best setting of its own to offer, on a 40 m bus. Offscreen is enough:
//   QT_QPA_PLATFORM=offscreen bus_window_edit_bench
#include "app/application.h"
#include "ui/bus_window/bus_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QByteArray BusText(int nodes) {
    QByteArray text = "bitrate = 500000\nlength_m = 40\n";
    for (int node = 0; node < nodes; ++node) {
        const int clock_khz = 16000 + 4000 / nodes * node;
        text +=
            "\n[[node]]\nname = \"n" + QByteArray::number(node) +
            "\"\ncontroller = \"VQ824T\"\nclock_mhz = " +
            QByteArray::number(clock_khz / 1000.0, 'f', 3) +
            "\nbrp = 1\ntseg1 = 13\ntseg2 = 2\nsjw = 1\nppm = " + QByteArray::number(node % 100) +
            "\ndelay_ns = 150\n";
    }
    return text;
}

// Lets the window lay itself out and paint what the last change left.
void Painted(QWidget& window) {
    QApplication::processEvents();
    window.repaint();
    QApplication::processEvents();
}

qint64 Median(std::vector<qint64> values) {
    std::ranges::sort(values);
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    vq::app::PrepareApplication();
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("bus.toml"));
    std::printf("%-6s %12s %12s\n", "nodes", "open", "one edit");
    for (const int nodes : {100, 300, 1000}) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(BusText(nodes)) < 0 || !file.flush()) {
            std::fprintf(stderr, "bus_window_edit_bench: cannot write %s\n", qPrintable(path));
            return 1;
        }
        file.close();
        std::vector<qint64> opens;
        std::vector<qint64> edits;
        for (int run = 0; run < 3; ++run) {
            vq::ui::BusWindow window;
            window.show();
            Painted(window);
            QElapsedTimer timer;
            timer.start();
            window.OpenFile(path);
            while (window.Model().rowCount() != nodes) {
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
            Painted(window);
            opens.push_back(timer.restart());
            vq::ui::BusNodesModel& model = window.Model();
            if (!model.setData(model.index(nodes / 2, vq::ui::BusNodesModel::Ppm),
                               QStringLiteral("42"))) {
                std::fprintf(stderr, "bus_window_edit_bench: the edit was refused\n");
                return 1;
            }
            Painted(window);
            edits.push_back(timer.elapsed());
        }
        std::printf("%-6d %9lld ms %9lld ms\n", nodes, static_cast<long long>(Median(opens)),
                    static_cast<long long>(Median(edits)));
    }
    return 0;
}
