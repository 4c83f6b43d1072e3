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

// Gaps between ticks of a 1 ms timer on the main thread.
class LagProbe : public QObject {
public:
    LagProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            gaps.push_back(m_clock.nsecsElapsed() / 1e6);
            m_clock.restart();
        });
    }
    void start()
    {
        gaps.clear();
        static_cast<TimedApplication*>(qApp)->resetLongest();
        m_clock.start();
        m_timer.start();
    }
    void stop()
    {
        m_timer.stop();
        gaps.push_back(m_clock.nsecsElapsed() / 1e6);
    }
    void report(const char* what) const
    {
        const auto* app = static_cast<TimedApplication*>(qApp);
        std::printf("%s: main-thread gaps median %.2f ms, p99 %.2f ms, longest stall %.2f ms "
                    "(longest event %.2f ms to %s, %.2f ms of it on the CPU; %ld events, %ld over 16 ms)\n",
                    what, percentile(gaps, 0.5), percentile(gaps, 0.99),
                    gaps.empty() ? 0.0 : *std::max_element(gaps.begin(), gaps.end()), app->longestEventMs,
                    app->longestEventReceiver.isEmpty() ? "-" : app->longestEventReceiver.constData(),
                    app->longestEventCpuMs, app->events, app->eventsOver16Ms);
    }
    // A row of the comparison table (bench/compare collects the rows of every benchmark): the
    // longest stall against the frame budget of a 60 Hz display.
    void tableRow(const char* measure) const
    {
        const double longest = gaps.empty() ? 0.0 : *std::max_element(gaps.begin(), gaps.end());
        std::printf("| %s | %.1f ms (p99 %.1f ms) | target 16 ms | %.2fx |\n", measure, longest, percentile(gaps, 0.99),
                    longest / 16.0);
    }
    std::vector<double> gaps;

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
};
