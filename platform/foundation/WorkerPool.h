#pragma once

#include <QString>

class QThreadPool;

// Worker threads for background work of one kind, kept apart from Qt's global pool: Qt's raster
// engine splits large paints across the global pool and waits for them, so long jobs there would
// hold up every paint.
namespace WorkerPool {

// The pool named `name`, made on first use with at most `maxThreads` threads. The application
// owns it and waits for its jobs on quitting.
QThreadPool* named(const QString& name, int maxThreads);

} // namespace WorkerPool
