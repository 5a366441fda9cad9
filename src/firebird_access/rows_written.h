#pragma once

#include <QtGlobal>

namespace db {

// The rows this process's statements and posted rows wrote (inserted,
// updated or deleted, as the server counts them) since it started, over all
// connections. What one action wrote is the difference before and after it.
qint64 rowsWritten();

namespace detail {
void countRowsWritten(qint64 rows);
}

}  // namespace db
