#pragma once

#include <QString>

class QThreadPool;

// Worker threads for background work of one kind, kept apart from Qt's global pool: Qt's raster
// engine splits large paints across the global pool and waits for them, so long jobs there would
// hold up every paint.
namespace WorkerPool {

// The pool named `name`, made on first use with at most `maxThreads` threads. The application
// owns it. As the application ends, jobs not yet started are dropped and those running are
// waited for, before Qt's own state goes (see finishAll).
QThreadPool* named(const QString& name, int maxThreads);

// Drops every named pool's jobs not yet started and waits for those running. Called as the
// application ends; jobs given to a pool afterwards run as usual.
void finishAll();

// Has the calling worker thread scheduled as batch work: it keeps its share of the CPU, but
// waking it no longer puts it on the CPU in place of the thread that woke it. Otherwise the main
// thread, handing a worker its next job, could wait milliseconds for a CPU while the worker drew.
// Cheap after a thread's first call; does nothing where the system has no such class.
void runAsBatchWork();

} // namespace WorkerPool
