#include "foundation/WorkerPool.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QThreadPool>

#include <mutex>

#include <pthread.h>
#include <sched.h>

namespace WorkerPool {

namespace {

std::mutex g_mutex;

QHash<QString, QPointer<QThreadPool>>& pools()
{
    static QHash<QString, QPointer<QThreadPool>> all;
    return all;
}

} // namespace

QThreadPool* named(const QString& name, int maxThreads)
{
    // The application would only delete its pools after Qt's own state (fonts, painting, dates,
    // image formats) is gone, and a job still running then crashes in it. Qt calls its post
    // routines while that state is still there.
    static const bool finishedBeforeQtGoes = [] {
        qAddPostRoutine(&finishAll);
        return true;
    }();
    Q_UNUSED(finishedBeforeQtGoes);

    std::lock_guard lock(g_mutex);
    QPointer<QThreadPool>& pool = pools()[name];
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(maxThreads);
        pool->setObjectName(name);
    }
    return pool;
}

void finishAll()
{
    QList<QPointer<QThreadPool>> live;
    {
        std::lock_guard lock(g_mutex);
        live = pools().values();
    }
    // Nothing queued is worth starting as the program ends: pools here read, draw and measure;
    // they never hold a user's only copy of anything.
    for (const QPointer<QThreadPool>& pool : live)
        if (pool)
            pool->clear();
    for (const QPointer<QThreadPool>& pool : live)
        if (pool)
            pool->waitForDone();
}

void runAsBatchWork()
{
#ifdef SCHED_BATCH
    thread_local bool batch = false;
    if (batch)
        return;
    batch = true;
    const sched_param normal{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &normal);
#endif
}

} // namespace WorkerPool
