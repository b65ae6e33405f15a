#include "app/application.h"

#include <QApplication>
#include <QIcon>
#include <QStyleFactory>

namespace vq::app {

void PrepareApplication() {
    QApplication::setApplicationName(QStringLiteral("vq824t-bit-timing"));
    // No application display name: Qt would append it to every window's title in the window
    // system, and the windows' captions are to stand as they are.
    QApplication::setApplicationVersion(QStringLiteral(VQ_VERSION_TEXT));
    QApplication::setDesktopFileName(QStringLiteral(VQ_APPLICATION_ID));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The icon's pixel sizes are drawn from its SVG at build time; each is read only when the
    // window system first asks for that size.
    QIcon icon;
    for (const int size : {16, 32, 48}) {
        icon.addFile(QStringLiteral(":/vq824t/icon/%1.png").arg(size), QSize(size, size));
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
