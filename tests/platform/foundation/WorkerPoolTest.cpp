#include "foundation/WorkerPool.h"

#include <QThreadPool>

#include <sched.h>

#include <atomic>

#include <gtest/gtest.h>

// Background work runs as batch work, so that waking it never takes the main thread's CPU; the
// thread that asks for it is the only one that changes.
TEST(WorkerPool, BatchWorkChangesOnlyTheWorkersThread)
{
    const int before = sched_getscheduler(0);
    std::atomic<int> worker{-1};
    QThreadPool* pool = WorkerPool::named(QStringLiteral("WorkerPoolTest"), 1);
    pool->start([&] {
        WorkerPool::runAsBatchWork();
        WorkerPool::runAsBatchWork(); // again on the same thread: harmless
        worker = sched_getscheduler(0);
    });
    ASSERT_TRUE(pool->waitForDone(10000));
#ifdef SCHED_BATCH
    EXPECT_EQ(worker.load(), SCHED_BATCH);
#endif
    EXPECT_EQ(sched_getscheduler(0), before) << "the main thread keeps its class";
}
