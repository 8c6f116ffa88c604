// The floor of the start-up benchmark: a bare Qt Widgets window of the main window's size, nothing else.
//   floor_window [--hidden]

#include <QApplication>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Floor"));
    window.setFixedSize(378, 239);
    if (!(argc > 1 && std::strcmp(argv[1], "--hidden") == 0)) window.show();
    return QApplication::exec();
}
