#include "shell/Application.h"

#include "desktop/FatalSignalLog.h"
#include "desktop/FontConfigWarmUp.h"
#include "desktop/FramePacer.h"
#include "desktop/HeapTuning.h"
#include "desktop/ImageFormatsWarmUp.h"
#include "desktop/OpenFileArguments.h"
#include "desktop/OpenFileEvents.h"
#include "desktop/OpenFileMessage.h"
#include "desktop/SessionBusWarmUp.h"
#include "document/PDFSavingService.h"
#include "foundation/UserDefaults.h"
#include "pdfview/ZVPDFView.h"
#include "shell/ConsoleLogFile.h"
#include "shell/GlobalService.h"
#include "shell/MainThreadStepLog.h"
#include "shell/QuitSignals.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int zelvadoMain(int argc, char** argv)
{
    HeapTuning::mergeFreedBlocksAsTheyGo();
    HeapTuning::giveBackFreeHeapEnds();
    // Read while the application object and the first window are made, for the first text the
    // window measures.
    const FontConfigWarmUp fontConfig;
    // The desktop's token for this launch; the platform plugin consumes it when the
    // application object is made, and a launch that hands its files over passes it on.
    const QStringList launchEnvironment = OpenFileMessage::currentLaunchEnvironment();
    const std::unique_ptr<QApplication> application = makeApplication(argc, argv);
    QApplication& app = *application;
    QApplication::setApplicationName(QStringLiteral("Zelvado"));
    QApplication::setOrganizationName(QStringLiteral("Zelvado"));
    QApplication::setDesktopFileName(QStringLiteral("zelvado"));
    // Quitting waits for the windows' prompts and for documents still being written, so the
    // application delegate decides when the last window closing ends the run.
    QApplication::setQuitOnLastWindowClosed(false);
    // Kept for reports; a state folder that cannot be written only means no file.
    ConsoleLogFile::install();

    // A file opened into a running window (handed over, the open panel, a drop) is read on a
    // worker, however large or damaged: the windows already open go on answering meanwhile.
    // Those of the command line start being read as soon as they are known.
    ZVPDFView::setReadsFilesInBackground(true);
    GlobalService service;
    OpenFileEvents openFileEvents;
    service.listenTo(openFileEvents);
    openFileEvents.setLaunchEnvironment(launchEnvironment);
    // The command line's files arrive inside start(), before launch has finished, and wait for it.
    switch (openFileEvents.start(OpenFileArguments::argumentsFromBytes(argc, argv))) {
    case OpenFileEvents::Launch::HandedOff:
        return 0;
    case OpenFileEvents::Launch::Unconfirmed:
        // Opening them here as well would give one file two editors that overwrite each other.
        fprintf(stderr, "zelvado: the running Zelvado is busy and has not confirmed it received the files; "
                        "they will open there when it responds\n");
        return 1;
    case OpenFileEvents::Launch::Primary:
    case OpenFileEvents::Launch::Alone:
        break;
    }
    // Meanwhile the first window is made: its menu bar reads the first image, and showing it
    // connects to the session bus. The crash log's unwinder is loaded first: loading it while
    // the image plugins load would wait for them.
    FatalSignalLog::loadUnwinder();
    const ImageFormatsWarmUp imageFormats;
    const SessionBusWarmUp sessionBus;

    // Before the first window: its second frame would otherwise wait on the X server's copy of
    // its first.
    FramePacer::install();

    service.applicationDidFinishLaunching();
    QuitSignals quitSignals([&service] { service.terminate(); });
    const int status = app.exec();
    // The settings store lives for the whole process and is never destroyed, so what was set
    // while quitting (the window list among it) reaches the disk only here.
    UserDefaults::standard().synchronize();
    // A quit that did not wait for a save ("Quit Anyway") ends now: a write making its file is
    // brought to its end first, but a worker still turning a document into bytes is left, and
    // with it the static state of the libraries it runs in, which a normal exit would destroy
    // under it. Everything of ours is on the disk by now; the file keeps what was last saved.
    if (PDFSavingService::shared().stopWritingForExit()) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
