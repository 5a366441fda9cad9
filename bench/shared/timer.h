#pragma once

#include <algorithm>
#include <chrono>
#include <limits>

// The benchmarks' one clock: wall time of a piece of work, in seconds.
namespace bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

template <typename Work>
double secondsOf(Work&& work) {
  const Clock::time_point start = Clock::now();
  work();
  return secondsSince(start);
}

// The fastest of `runs` runs: the one least disturbed by the rest of the
// machine.
template <typename Work>
double bestOf(int runs, Work&& work) {
  double best = std::numeric_limits<double>::infinity();
  for (int run = 0; run < runs; ++run) best = std::min(best, secondsOf(work));
  return best;
}

}  // namespace bench
