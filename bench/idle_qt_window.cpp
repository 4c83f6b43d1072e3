// A Qt program that does nothing but keep one window: the scale benchmark pings it beside the
// program it measures, through the same path (the X server, Qt's event reader thread, the main
// thread and back), so a wait that both see at once is the machine's (a thread woken late, the
// X server busy) and not the program's.
//
//     idle_qt_window        (DISPLAY names the X server)
//
// Prints its window's id on the first line and runs until it is ended. The window is made but
// never shown: it answers the ping all the same and takes nothing (focus, keys) from the program.

#include <QApplication>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("idle control"));
    std::printf("%llu\n", static_cast<unsigned long long>(window.winId()));
    std::fflush(stdout);
    return application.exec();
}
