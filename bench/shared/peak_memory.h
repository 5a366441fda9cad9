#pragma once

#include <sys/resource.h>

namespace bench {

// The most resident memory the process has held so far, in MB: what the
// memory goals are stated in.
inline long peakMemoryMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

}  // namespace bench
