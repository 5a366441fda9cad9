/*
 * Keeps one process-wide atomic counter that threads may add to concurrently, ignoring amounts of
 * zero or less.
 */
#include "firebird_access/rows_written.h"

#include <atomic>

namespace db {

namespace {
std::atomic<qint64> written{0};
}

qint64 rowsWritten() {
  return written.load(std::memory_order_relaxed);
}

namespace detail {
void countRowsWritten(qint64 rows) {
  if (rows > 0) written.fetch_add(rows, std::memory_order_relaxed);
}
}  // namespace detail

}  // namespace db
