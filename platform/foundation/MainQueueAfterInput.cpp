// Steps that let the window answer in between. Qt's event loop on Linux is GLib's: in a turn, the
// sources that are ready are dispatched in the order they were added, posted events first, the
// window system's events last. A step posted as an event by the step before it therefore runs
// before the input that arrived during that step. This source is added after them all, so the
// next step runs once the input of the same turn has been handled.
#include "MainQueue.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <glib.h>

#include <deque>
#include <utility>

namespace MainQueue {

namespace {

// A step is handed to the application as an event, as every other piece of work on the main
// thread is: what watches events (the step log of ZV_MAIN_THREAD_LOG) sees it.
class StepEvent : public QEvent {
public:
    explicit StepEvent(std::function<void()> work)
        : QEvent(type())
        , work(std::move(work))
    {
    }
    static QEvent::Type type()
    {
        static const auto registered = QEvent::Type(QEvent::registerEventType());
        return registered;
    }
    std::function<void()> work;
};

class StepRunner : public QObject {
public:
    bool event(QEvent* event) override
    {
        if (event->type() != StepEvent::type())
            return QObject::event(event);
        static_cast<StepEvent*>(event)->work();
        return true;
    }
};

struct Step {
    QPointer<QObject> context;
    bool hasContext = false;
    std::function<void()> work;
};

std::deque<Step>& steps()
{
    static std::deque<Step> queue; // main thread only
    return queue;
}

gboolean stepReady(GSource*, gint* timeout)
{
    *timeout = -1;
    return !steps().empty();
}

gboolean stepCheck(GSource*)
{
    return !steps().empty();
}

// One step a turn: the input of the turn it ran in comes first again.
gboolean runStep(GSource*, GSourceFunc, gpointer)
{
    if (steps().empty())
        return G_SOURCE_CONTINUE;
    Step step = std::move(steps().front());
    steps().pop_front();
    if (step.hasContext && !step.context)
        return G_SOURCE_CONTINUE;
    static StepRunner* runner = new StepRunner; // lives as long as the source
    StepEvent event(std::move(step.work));
    QCoreApplication::sendEvent(runner, &event);
    return G_SOURCE_CONTINUE;
}

GSourceFuncs stepSourceFuncs = {stepReady, stepCheck, runStep, nullptr, nullptr, nullptr};

// The source, added to the main thread's GLib context on first use (after the window system's);
// null where the event loop is not GLib's.
GSource* stepSource()
{
    static GSource* source = []() -> GSource* {
        QAbstractEventDispatcher* dispatcher =
            QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread());
        if (!dispatcher || !dispatcher->inherits("QEventDispatcherGlib"))
            return nullptr;
        GSource* made = g_source_new(&stepSourceFuncs, sizeof(GSource));
        // Steps go on in an event loop a step runs (a dialog it shows), as posted events do.
        g_source_set_can_recurse(made, TRUE);
        g_source_attach(made, g_main_context_default());
        return made;
    }();
    return source;
}

} // namespace

void afterInput(std::function<void()> work, QObject* context)
{
    if (!work || !QCoreApplication::instance())
        return;
    GSource* source = isMainThread() ? stepSource() : nullptr;
    if (!source) {
        async(std::move(work), context);
        return;
    }
    steps().push_back(Step{context, context != nullptr, std::move(work)});
    g_main_context_wakeup(g_source_get_context(source));
}

} // namespace MainQueue
