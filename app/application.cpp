#include "application.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStyleFactory>
#include <QSvgRenderer>

namespace vq::app {
namespace {

QIcon ApplicationIcon() {
    QSvgRenderer renderer(QStringLiteral(":/vq824t/app_icon.svg"));
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

void PrepareApplication() {
    QApplication::setApplicationName(QStringLiteral("vq824t-bit-timing"));
    QApplication::setApplicationDisplayName(QStringLiteral("VQ824T Bit Timing"));
    QApplication::setApplicationVersion(QString::fromLatin1(kVersionText));
    QApplication::setDesktopFileName(QStringLiteral("vq824t-bit-timing"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The windows are laid out for "MS Sans Serif"; Liberation Sans has the same metrics
    // class and is what Linux desktops have.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QApplication::setWindowIcon(ApplicationIcon());
}

int Run() {
    Form1 form1(kForm1EventWiring);
    form1.Show();
    return QApplication::exec();
}

} // namespace vq::app
