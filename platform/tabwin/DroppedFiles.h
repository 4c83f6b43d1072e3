#pragma once

#include <QList>
#include <QUrl>

class QDropEvent;
class QMimeData;

// The local regular files (not folders, pipes or devices) named by a drag's data, in the order
// given.
QList<QUrl> droppedFileURLs(const QMimeData* data);

// Whether a drag started in this program. Its files are not documents to open: the pages
// editor hands other programs the pages it drags as a file written for the drag, which goes when
// the drag ends.
bool isDragFromThisProgram(const QDropEvent* event);
