#include "foundation/WorkerPool.h"

#include <QThread>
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

// As the program ends, a pool's job still running is finished while Qt's state is there, and
// jobs not yet started are dropped rather than run into Qt's teardown.
TEST(WorkerPool, FinishingAllWaitsForTheRunningJobAndDropsTheQueued)
{
    QThreadPool* pool = WorkerPool::named(QStringLiteral("WorkerPoolFinishTest"), 1);
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    std::atomic<bool> running{false};
    std::atomic<int> queuedRan{0};
    pool->start([&] {
        started = true;
        while (!release)
            QThread::msleep(1);
        QThread::msleep(30);
        running = false;
    });
    running = true;
    for (int i = 0; i < 5; ++i)
        pool->start([&] { ++queuedRan; });
    while (!started)
        QThread::msleep(1);
    release = true;
    WorkerPool::finishAll();
    EXPECT_FALSE(running.load()) << "the running job ended before finishAll returned";
    EXPECT_EQ(queuedRan.load(), 0);

    pool->start([&] { ++queuedRan; });
    ASSERT_TRUE(pool->waitForDone(10000));
    EXPECT_EQ(queuedRan.load(), 1) << "the pool still takes work afterwards";
}
