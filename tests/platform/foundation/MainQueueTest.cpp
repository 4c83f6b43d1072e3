#include "foundation/MainQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

TEST(MainQueue, DelayLiteralTruncatesToMilliseconds)
{
    EXPECT_EQ(MainQueue::seconds(0.0835).count(), 83);
    EXPECT_EQ(MainQueue::seconds(0.6).count(), 600);
    EXPECT_EQ(MainQueue::seconds(120).count(), 120000);
}

TEST(MainQueue, AsyncRunsOnALaterTurnInOrder)
{
    QStringList order;
    MainQueue::async([&] { order << "first"; });
    MainQueue::async([&] { order << "second"; });
    order << "now";
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), 3, 2000);
    EXPECT_EQ(order, (QStringList{"now", "first", "second"}));
}

TEST(MainQueue, WorkIsDroppedWhenItsContextIsGone)
{
    bool ran = false;
    auto* context = new QObject;
    MainQueue::after(
        std::chrono::milliseconds(5), [&] { ran = true; }, context);
    delete context;
    QTest::qWait(50);
    EXPECT_FALSE(ran);
}

TEST(MainQueue, WorkFromAnotherThreadRunsOnTheMainThread)
{
    bool onMain = false;
    bool done = false;
    QThread* worker = QThread::create([&] {
        MainQueue::async([&] {
            onMain = MainQueue::isMainThread();
            done = true;
        });
    });
    worker->start();
    worker->wait();
    delete worker;
    QTRY_VERIFY_WITH_TIMEOUT(done, 2000);
    EXPECT_TRUE(onMain);
}
