// The reference for the start-up benchmark: an empty Qt 6 window of the main window's size.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare Qt window"));
    window.setFixedSize(715, 388);
    window.show();
    return QApplication::exec();
}
