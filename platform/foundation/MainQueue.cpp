#include "MainQueue.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace MainQueue {

namespace {

QObject* mainContext(QObject* context)
{
    return context ? context : QCoreApplication::instance();
}

} // namespace

void async(std::function<void()> work, QObject* context)
{
    after(std::chrono::milliseconds(0), std::move(work), context);
}

void after(std::chrono::milliseconds delay, std::function<void()> work, QObject* context)
{
    QObject* receiver = mainContext(context);
    if (!receiver || !work)
        return;
    // A zero-timeout timer runs after the events already queued, i.e. on a later loop turn.
    // The timer must be created on the thread that owns the receiver.
    QPointer<QObject> guard(receiver);
    auto schedule = [delay, work = std::move(work), guard]() mutable {
        if (!guard)
            return;
        QTimer::singleShot(delay, guard.data(), std::move(work));
    };
    if (QThread::currentThread() == receiver->thread())
        schedule();
    else
        QMetaObject::invokeMethod(receiver, std::move(schedule), Qt::QueuedConnection);
}

bool isMainThread()
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace MainQueue
