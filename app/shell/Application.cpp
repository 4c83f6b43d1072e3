#include "shell/Application.h"

#include "desktop/OpenFileEvents.h"
#include "foundation/UserDefaults.h"
#include "shell/GlobalService.h"
#include "shell/QuitSignals.h"

#include <QApplication>
#include <QIcon>

int zelvadoMain(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zelvado"));
    QApplication::setOrganizationName(QStringLiteral("Zelvado"));
    QApplication::setDesktopFileName(QStringLiteral("zelvado"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("zelvado")));
    // Quitting waits for the windows' prompts and for documents still being written, so the
    // application delegate decides when the last window closing ends the run.
    QApplication::setQuitOnLastWindowClosed(false);

    GlobalService service;
    OpenFileEvents openFileEvents;
    QObject::connect(&openFileEvents, &OpenFileEvents::openFiles, &service, &GlobalService::openFileURLs);
    QObject::connect(&openFileEvents, &OpenFileEvents::activationRequested, &service, &GlobalService::activate);
    // The command line's files arrive inside start(), before launch has finished, and wait for it.
    if (openFileEvents.start(QApplication::arguments().mid(1)) == OpenFileEvents::Launch::HandedOff)
        return 0;

    service.applicationDidFinishLaunching();
    QuitSignals quitSignals([&service] { service.terminate(); });
    const int status = app.exec();
    // The settings store lives for the whole process and is never destroyed, so what was set
    // while quitting (the window list among it) reaches the disk only here.
    UserDefaults::standard().synchronize();
    return status;
}
