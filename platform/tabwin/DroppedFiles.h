#pragma once

#include <QList>
#include <QUrl>

class QMimeData;

// The local files (not folders) named by a drag's data, in the order given.
QList<QUrl> droppedFileURLs(const QMimeData* data);
