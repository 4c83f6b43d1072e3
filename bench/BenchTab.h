#pragma once

#include "document/ZVDefaults.h"
#include "foundation/UserDefaults.h"
#include "pdfview/ZVPDFView.h"
#include "shell/PDFContents.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSize>
#include <QString>
#include <QUrl>

#include <memory>

// What the benchmarks that run a real document tab set up alike. Header only: each benchmark
// that includes it names these libraries by including their headers itself (cmake/Layers.cmake
// reads a benchmark's own includes).

// The offscreen platform, unless the environment asks for another; before the application is made.
inline void preferOffscreenPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The settings kept in `folder` (a temporary one, so that a run leaves the user's alone), over
// the program's defaults.
inline void useSettingsIn(const QString& folder)
{
    UserDefaults::standard().setStorageFolder(folder);
    ZVDefaults::registerDefaults();
}

// The file in a document tab of its own (the shell's PDFContents), shown at `size`, once its
// document is open or `timeoutMs` has passed; the tab's view has no document where it could
// not be opened in time. `openMs`, where given, takes the time the opening took.
inline std::unique_ptr<PDFContents> openDocumentTab(const QString& path, QSize size, int timeoutMs = 60000,
                                                    double* openMs = nullptr)
{
    auto contents = std::make_unique<PDFContents>(QUrl::fromLocalFile(path));
    contents->view()->resize(size);
    contents->view()->show();
    QElapsedTimer clock;
    clock.start();
    while (!contents->primaryPDFView()->document() && clock.elapsed() < timeoutMs)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    if (openMs)
        *openMs = clock.nsecsElapsed() / 1e6;
    return contents;
}

// Closes the tab and deletes what it left to be deleted later, so that the next run starts on
// a clean event loop.
inline void closeDocumentTab(std::unique_ptr<PDFContents>& contents)
{
    contents->destroy(nullptr);
    contents.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
