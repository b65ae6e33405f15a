#include "app/application.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QResource>
#include <QStyleFactory>

namespace vq::app {

void PrepareApplication() {
    QApplication::setApplicationName(QStringLiteral("vq824t-bit-timing"));
    // No application display name: Qt would append it to every window's title in the window
    // system, and the windows' captions are to stand as they are.
    QApplication::setApplicationVersion(QStringLiteral(VQ_VERSION_TEXT));
    QApplication::setDesktopFileName(QStringLiteral(VQ_APPLICATION_ID));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The icon's pixel sizes come drawn from its SVG at build time, as raw pixels: a PNG would
    // have Qt look through its image format plugins before the first window can map.
    QIcon icon;
    for (const int size : {16, 32, 48}) {
        const QByteArray pixels =
            QResource(QStringLiteral(":/vq824t/icon/%1.argb").arg(size)).uncompressedData();
        if (pixels.size() != qsizetype{4} * size * size) {
            qWarning("The %d px window icon is missing from the program.", size);
            continue;
        }
        // The image gets pixels of its own: `pixels` is the resource inflated into a buffer that
        // this loop pass frees, while the icon keeps its pixmaps, which share the image's pixels,
        // for the whole run, and Qt reads them whenever a window is made.
        const QImage image = QImage(reinterpret_cast<const uchar*>(pixels.constData()), size, size,
                                    QImage::Format_ARGB32_Premultiplied)
                                 .copy();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    QApplication::setWindowIcon(icon);
}

int Run() {
    HelpMsg helpMsg(kHelpMsgEventWiring);
    BitTimingDetails details(kBitTimingDetailsEventWiring);
    Form1 form1(kForm1EventWiring, helpMsg, details);
    form1.Show();
    return QApplication::exec();
}

} // namespace vq::app
