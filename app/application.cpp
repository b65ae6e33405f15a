#include "app/application.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyleFactory>
#include <QSvgRenderer>

namespace vq::app {
namespace {

// The window icon, drawn from its SVG at each size the window system asks for, and only then:
// drawing every size up front would delay the first window.
class SvgIconEngine : public QIconEngine {
public:
    explicit SvgIconEngine(QString resource)
        : resource_(std::move(resource)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        QSvgRenderer(resource_).render(painter, QRectF(rect));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {QSize(16, 16), QSize(32, 32), QSize(48, 48)};
    }

    QIconEngine* clone() const override { return new SvgIconEngine(resource_); }

private:
    QString resource_;
};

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
    QApplication::setWindowIcon(QIcon(new SvgIconEngine(QStringLiteral(":/vq824t/app_icon.svg"))));
}

int Run() {
    HelpMsg helpMsg(kHelpMsgEventWiring);
    Form1 form1(kForm1EventWiring, helpMsg);
    form1.Show();
    return QApplication::exec();
}

} // namespace vq::app
