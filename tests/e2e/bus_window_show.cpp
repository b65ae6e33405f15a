// Shows the bus window with a bus file, under the default palette or a dark one, until it is
// closed: the bus window's screenshot test photographs it in Xvfb.
//   bus_window_show BUS_FILE [dark]
#include "app/application.h"
#include "ui/bus_window/bus_window.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    vq::app::PrepareApplication();
    if (argc < 2) {
        std::fputs("usage: bus_window_show BUS_FILE [dark]\n", stderr);
        return 2;
    }
    if (argc > 2 && QByteArray(argv[2]) == "dark") {
        // A dark scheme of the kind desktop themes offer: light text on dark grey everywhere.
        QPalette palette(QColor(0x35, 0x35, 0x35));
        palette.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
        palette.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
        QApplication::setPalette(palette);
    }
    vq::ui::BusWindow window;
    QObject::connect(&window, &vq::ui::BusWindow::OpenEnded, &window, [&window](bool opened) {
        if (opened) {
            window.show();
        } else {
            QApplication::exit(1);
        }
    });
    window.OpenFile(QString::fromLocal8Bit(argv[1]));
    return QApplication::exec();
}
