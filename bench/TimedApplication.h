#pragma once

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>

#include <cstdio>
#include <ctime>

// Times each event the main thread handles (outermost only). The longest one is the program's
// own share of a stall; a stall much longer than its CPU time was the thread waiting (for a lock,
// or for a CPU on a loaded machine). ZV_BENCH_DEBUG prints every new longest event.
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
        QElapsedTimer clock;
        clock.start();
        const double cpuBefore = threadCpuMs();
        const bool handled = QApplication::notify(receiver, event);
        --m_depth;
        const double ms = clock.nsecsElapsed() / 1e6;
        ++events;
        if (ms > 16)
            ++eventsOver16Ms;
        if (ms > longestEventMs) {
            longestEventMs = ms;
            longestEventCpuMs = threadCpuMs() - cpuBefore;
            longestEventReceiver = receiver->metaObject()->className();
            if (qEnvironmentVariableIsSet("ZV_BENCH_DEBUG"))
                std::fprintf(stderr, "event %d to %s: %.2f ms, %.2f ms on the CPU\n", int(event->type()),
                             longestEventReceiver.constData(), ms, longestEventCpuMs);
        }
        return handled;
    }

    void resetLongest()
    {
        events = eventsOver16Ms = 0;
        longestEventMs = longestEventCpuMs = 0;
        longestEventReceiver.clear();
    }

    // The main thread's own time on a CPU, to tell work from waiting.
    static double threadCpuMs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    }

    long events = 0;
    long eventsOver16Ms = 0;
    double longestEventMs = 0;
    double longestEventCpuMs = 0;
    QByteArray longestEventReceiver;

private:
    int m_depth = 0;
};
