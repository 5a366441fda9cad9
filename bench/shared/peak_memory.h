#pragma once

#include <sys/resource.h>

#include <fstream>
#include <string>

namespace bench {

// The most resident memory the process has held so far, or since the last
// resetPeakMemory(), in MB: what the memory goals are stated in.
inline long peakMemoryMb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

// Starts the peak over from what the process holds now, so that what a
// benchmark built for itself (a generated sales day) is not counted as the
// program's. False where the system cannot: the peak then stays the
// process's.
inline bool resetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return clear.good();
}

}  // namespace bench
