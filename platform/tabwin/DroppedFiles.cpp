#include "tabwin/DroppedFiles.h"

#include "foundation/FileNames.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>

QList<QUrl> droppedFileURLs(const QMimeData* data)
{
    QList<QUrl> files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        // Regular files only: a pipe or a device would block (or never end) whoever reads it.
        if (FileNames::isRegularFile(FileNames::pathFromFileURL(url)))
            files.append(url);
    }
    return files;
}

bool isDragFromThisProgram(const QDropEvent* event)
{
    // Qt names the source only for a drag started in this process.
    return event && event->source() != nullptr;
}
