#pragma once

// Figures of a benchmark's runs, without Qt, for the benchmarks that time the system alone.

#include <algorithm>
#include <cstdlib>
#include <vector>

// The value at fraction `p` (0..1) of the sorted values, nearest rank; 0 for none.
inline double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * (values.size() - 1) + 0.5))];
}

// The upper median (the middle value, or the higher of the two middle ones); 0 for none.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The machine's load average over the last minute, -1 where it cannot be told.
inline double loadAverage()
{
    double load[1] = {-1};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}
