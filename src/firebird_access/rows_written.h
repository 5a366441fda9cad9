#pragma once

#include <QtGlobal>

namespace db {

// The rows this process has inserted or updated one by one since it
// started, over all connections: posted rows and the rows of a batch writer.
// What one action wrote is the difference before and after it. A statement
// run with execute() is not counted: how many rows it changed would cost
// another exchange with the server for every statement.
qint64 rowsWritten();

namespace detail {
void countRowsWritten(qint64 rows);
}

}  // namespace db
