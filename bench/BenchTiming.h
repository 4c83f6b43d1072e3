#pragma once

#include "BenchStats.h"

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

// Wall-clock milliseconds one call of `work` takes.
template <class F>
double timeMs(F work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}
