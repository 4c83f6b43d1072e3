#pragma once

#include "BenchTiming.h"

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

// How long the calling thread has waited, runnable, for a CPU (the scheduler's statistics; 0
// where they are not kept).
inline double runQueueWaitMs()
{
    std::FILE* f = std::fopen("/proc/thread-self/schedstat", "r");
    unsigned long long onCpu = 0, waiting = 0;
    if (f) {
        if (std::fscanf(f, "%llu %llu", &onCpu, &waiting) != 2)
            waiting = 0;
        std::fclose(f);
    }
    return waiting / 1e6;
}

// Times each event the main thread handles (outermost only). The longest one is the program's
// own share of a stall; a stall much longer than its CPU time was the thread waiting (for a lock,
// or for a CPU on a loaded machine). ZV_BENCH_DEBUG prints every new longest event, and the
// events handled within the longest stall between two probe ticks.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_depth++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        // Asked before: handling the event may delete the receiver (a single-shot timer).
        const char* receiverClass = receiver->metaObject()->className();
        QElapsedTimer clock;
        clock.start();
        const double cpuBefore = threadCpuMs();
        const double queuedBefore = runQueueWaitMs();
        const bool handled = QApplication::notify(receiver, event);
        --m_depth;
        const double ms = clock.nsecsElapsed() / 1e6;
        const double cpuMs = threadCpuMs() - cpuBefore;
        // Neither on a CPU nor waiting for one: the thread slept, on a lock or on I/O. This is
        // the program's own stall whatever the machine's load.
        const double blockedMs = std::max(0.0, ms - cpuMs - (runQueueWaitMs() - queuedBefore));
        if (blockedMs > longestBlockedMs) {
            longestBlockedMs = blockedMs;
            longestBlockedReceiver = receiverClass;
        }
        if (cpuMs > mostCpuEventMs) {
            mostCpuEventMs = cpuMs;
            mostCpuEventReceiver = receiverClass;
            if (qEnvironmentVariableIsSet("ZV_BENCH_DEBUG"))
                std::fprintf(stderr, "event %d to %s: %.2f ms on the CPU\n", int(event->type()),
                             mostCpuEventReceiver.constData(), cpuMs);
        }
        if (cpuMs > 16)
            ++eventsOver16MsCpu;
        cpuSumMs += cpuMs;
        if (collecting)
            sinceTick.push_back({int(event->type()), receiverClass, ms});
        ++events;
        if (ms > 16)
            ++eventsOver16Ms;
        if (ms > longestEventMs) {
            longestEventMs = ms;
            longestEventCpuMs = threadCpuMs() - cpuBefore;
            longestEventReceiver = receiverClass;
            if (qEnvironmentVariableIsSet("ZV_BENCH_DEBUG"))
                std::fprintf(stderr, "event %d to %s: %.2f ms, %.2f ms on the CPU\n", int(event->type()),
                             longestEventReceiver.constData(), ms, longestEventCpuMs);
        }
        return handled;
    }

    void resetLongest()
    {
        events = eventsOver16Ms = eventsOver16MsCpu = 0;
        longestEventMs = longestEventCpuMs = mostCpuEventMs = longestBlockedMs = cpuSumMs = 0;
        longestBlockedReceiver.clear();
        longestEventReceiver.clear();
        mostCpuEventReceiver.clear();
    }

    // The longest step, the longest sleep within one and the most CPU one took, since the last
    // reset; with `cpuStepCount`, how many steps took over 16 ms of CPU too.
    void printSteps(bool cpuStepCount = false) const
    {
        const auto name = [](const QByteArray& receiver) { return receiver.isEmpty() ? "-" : receiver.constData(); };
        std::printf("  longest main-thread step %.2f ms (%.2f ms of it on the CPU, to %s), %ld steps over 16 ms of %ld\n",
                    longestEventMs, longestEventCpuMs, name(longestEventReceiver), eventsOver16Ms, events);
        std::printf("  longest a step slept (on a lock or I/O, neither on a CPU nor waiting for one) %.2f ms (to %s)\n",
                    longestBlockedMs, name(longestBlockedReceiver));
        if (cpuStepCount)
            std::printf("  most CPU in one step %.2f ms (to %s), %ld steps over 16 ms of CPU\n", mostCpuEventMs,
                        name(mostCpuEventReceiver), eventsOver16MsCpu);
        else
            std::printf("  most CPU in one step %.2f ms (to %s)\n", mostCpuEventMs, name(mostCpuEventReceiver));
    }

    // The main thread's own time on a CPU, to tell work from waiting.
    static double threadCpuMs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    }

    struct HandledEvent {
        int type;
        const char* receiver;
        double ms;
    };
    // The outermost events since the probe's last tick, while a probe runs.
    std::vector<HandledEvent> sinceTick;
    bool collecting = false;

    long events = 0;
    long eventsOver16Ms = 0;
    double longestEventMs = 0;
    double longestEventCpuMs = 0;
    QByteArray longestEventReceiver;
    // The event that kept the thread on a CPU longest: the program's own work, whatever the
    // machine's load made the wall-clock times.
    double mostCpuEventMs = 0;
    QByteArray mostCpuEventReceiver;
    long eventsOver16MsCpu = 0;
    // The CPU time of every event handled, added up.
    double cpuSumMs = 0;
    // The longest an event's handling slept (on a lock, on I/O).
    double longestBlockedMs = 0;
    QByteArray longestBlockedReceiver;

private:
    int m_depth = 0;
};

// Gaps between ticks of a 1 ms timer on the main thread, and within each, how long the main
// thread was held up: handling events, or waiting, runnable, for a CPU. The rest of a gap the
// thread slept with nothing to do; on this machine's hypervisor such a sleep can end tens of
// milliseconds late (poll() with a 1 ms timeout returning after 36 ms), which is the machine's
// doing, not the program's, and would be the same for any program.
class LagProbe : public QObject {
public:
    LagProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const double gap = m_clock.nsecsElapsed() / 1e6;
            m_clock.restart();
            auto* app = static_cast<TimedApplication*>(qApp);
            const double waitedNow = runQueueWaitMs();
            const double waited = waitedNow - m_waitedBefore;
            m_waitedBefore = waitedNow;
            // This tick's own event is the last one; the gap is what came before it.
            double handling = 0;
            for (size_t i = 0; i + 1 < app->sinceTick.size(); ++i)
                handling += app->sinceTick[i].ms;
            const double held = std::min(gap, handling + waited);
            if (held > longestHeldMs) {
                longestHeldMs = held;
                longestHeldGapMs = gap;
                longestHeldWaitMs = waited;
                longestHeldEvents.assign(app->sinceTick.begin(),
                                         app->sinceTick.end() - (app->sinceTick.empty() ? 0 : 1));
            }
            app->sinceTick.clear();
            gaps.push_back(gap);
        });
    }
    void start()
    {
        gaps.clear();
        longestHeldEvents.clear();
        longestHeldMs = longestHeldGapMs = longestHeldWaitMs = 0;
        static_cast<TimedApplication*>(qApp)->resetLongest();
        static_cast<TimedApplication*>(qApp)->sinceTick.clear();
        static_cast<TimedApplication*>(qApp)->collecting = true;
        m_waitedBefore = runQueueWaitMs();
        m_clock.start();
        m_timer.start();
    }
    void stop()
    {
        m_timer.stop();
        static_cast<TimedApplication*>(qApp)->collecting = false;
        gaps.push_back(m_clock.nsecsElapsed() / 1e6);
    }
    double longestGapMs() const { return gaps.empty() ? 0.0 : *std::max_element(gaps.begin(), gaps.end()); }
    void report(const char* what) const
    {
        const auto* app = static_cast<TimedApplication*>(qApp);
        std::printf(
            "%s: main thread held up at most %.2f ms between two ticks (of a %.2f ms gap, %.2f ms of it waiting "
            "for a CPU); gaps median %.2f ms, p99 %.2f ms, longest %.2f ms (longest event %.2f ms to %s, "
            "%.2f ms of it on the CPU; %ld events, %ld over 16 ms)\n",
            what, longestHeldMs, longestHeldGapMs, longestHeldWaitMs, percentile(gaps, 0.5), percentile(gaps, 0.99),
            longestGapMs(), app->longestEventMs,
            app->longestEventReceiver.isEmpty() ? "-" : app->longestEventReceiver.constData(), app->longestEventCpuMs,
            app->events, app->eventsOver16Ms);
        if (qEnvironmentVariableIsSet("ZV_BENCH_DEBUG")) {
            std::printf("  the events of that stretch:");
            for (const auto& e : longestHeldEvents)
                if (e.ms >= 0.5)
                    std::printf(" %d to %s %.2f ms;", e.type, e.receiver, e.ms);
            std::printf("\n");
        }
    }
    // A row of the comparison table (bench/compare collects the rows of every benchmark): the
    // longest the main thread was held up against the frame budget of a 60 Hz display, with the
    // longest gap between ticks beside it.
    void tableRow(const char* measure) const
    {
        std::printf("| %s | %.1f ms (longest gap %.1f ms, p99 %.1f ms) | target 16 ms | %.2fx |\n", measure,
                    longestHeldMs, longestGapMs(), percentile(gaps, 0.99), longestHeldMs / 16.0);
    }
    std::vector<double> gaps;
    std::vector<TimedApplication::HandledEvent> longestHeldEvents;
    double longestHeldMs = 0;
    double longestHeldGapMs = 0;
    double longestHeldWaitMs = 0;

private:
    double m_waitedBefore = 0;
    QTimer m_timer;
    QElapsedTimer m_clock;
};
