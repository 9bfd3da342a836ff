// The median wall time of a few runs of a piece of work, in milliseconds,
// for the benchmarks that time in process beside the compiler (the
// language server's, the formatter's).
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace pgmc::bench {

template <class F>
double medianMs(int runs, F f) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        f();
        t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

} // namespace pgmc::bench
