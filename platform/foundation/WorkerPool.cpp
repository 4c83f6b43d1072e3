#include "foundation/WorkerPool.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QThreadPool>

#include <mutex>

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

} // namespace WorkerPool
