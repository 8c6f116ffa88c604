// The text floor of the start-up benchmark: what the toolkit needs for a window with one line of text and
// a tray icon, nothing else. The window has the main window's size.
//   text_floor [--hidden]

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QPixmap picture(16, 16);
    picture.fill(Qt::darkGreen);
    QSystemTrayIcon tray{QIcon(picture)};
    tray.show();
    QLabel window(QStringLiteral("One line of text"));
    window.setWindowTitle(QStringLiteral("Text floor"));
    window.setFixedSize(378, 239);
    if (!(argc > 1 && std::strcmp(argv[1], "--hidden") == 0)) window.show();
    return QApplication::exec();
}
