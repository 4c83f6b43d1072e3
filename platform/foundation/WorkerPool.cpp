#include "foundation/WorkerPool.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QThreadPool>

#include <mutex>

#include <pthread.h>
#include <sched.h>

namespace WorkerPool {

QThreadPool* named(const QString& name, int maxThreads)
{
    static std::mutex mutex;
    static QHash<QString, QPointer<QThreadPool>> pools;
    std::lock_guard lock(mutex);
    QPointer<QThreadPool>& pool = pools[name];
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(maxThreads);
        pool->setObjectName(name);
    }
    return pool;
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
