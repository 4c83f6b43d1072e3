/*
 * Checks when, on which thread and in what order work handed to the main queue runs. The work
 * needs a turning event loop, so the tests wait in QTRY or qWait calls, which process events
 * meanwhile.
 */
#include "foundation/MainQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <unistd.h>

TEST(MainQueue, DelayLiteralTruncatesToMilliseconds)
{
    // 0.0835 s is 83.5 ms; truncation gives 83 where rounding would give 84.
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
    // The context dies before the 5 ms are up, and the wait of 50 ms gives work that was not
    // dropped time to show.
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
    // This blocks the main thread without turning its event loop, so the work runs only after the
    // worker has ended and been deleted.
    worker->wait();
    delete worker;
    QTRY_VERIFY_WITH_TIMEOUT(done, 2000);
    EXPECT_TRUE(onMain);
}

// Input that reaches the program while a step runs (here a pipe becoming readable, as the window
// system's connection does) is handled before any step queued meanwhile; steps keep their order
// and are dropped with their context.
TEST(MainQueue, InputThatArrivesDuringAStepIsHandledBeforeTheNextStep)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    QStringList order;
    QSocketNotifier input(ends[0], QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char byte = 0;
        // The byte must be taken out, or the pipe would stay readable and the notifier would fire
        // again.
        ASSERT_EQ(::read(ends[0], &byte, 1), 1);
        order << "input";
    });
    auto* gone = new QObject;
    MainQueue::afterInput([&] {
        order << "step 1";
        ASSERT_EQ(::write(ends[1], "x", 1), 1);
        // Goes behind the steps already waiting, so it runs last.
        MainQueue::afterInput([&] { order << "step 2"; });
    });
    MainQueue::afterInput([&] { order << "dropped"; }, gone);
    MainQueue::afterInput([&] { order << "queued after step 1"; });
    delete gone;
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), 4, 2000);
    EXPECT_EQ(order.join(", ").toStdString(), "step 1, input, queued after step 1, step 2");
    ::close(ends[0]);
    ::close(ends[1]);
}
