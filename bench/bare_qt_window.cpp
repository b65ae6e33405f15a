// The references for the start-up benchmark: an empty Qt 6 window of the main window's size,
// and with --label the same window showing one line of text, which alone makes Qt load its
// font database.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv) {
    const bool withLabel = argc > 1 && std::strcmp(argv[1], "--label") == 0;
    int qtArgumentCount = 1;
    QApplication application(qtArgumentCount, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare Qt window"));
    window.setFixedSize(715, 388);
    if (withLabel) {
        new QLabel(QStringLiteral("Bare Qt window"), &window);
    }
    window.show();
    return QApplication::exec();
}
