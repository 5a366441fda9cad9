#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace db {

// What kind of failure an Error is, for callers that react differently to
// each: reconnect and retry, ask the operator to wait, fix the schema, fix
// the value.
enum class ErrorCategory {
  ConnectionLost,        // the server or the network broke or refused the connection
  LockConflict,          // another transaction holds the row or the object
  ObjectMissing,         // a table, column, procedure or generator the statement names
  ValueRefused,          // a value too long, out of range, unconvertible or against a constraint
  ClientLibraryMissing,  // the Firebird client library is not where it was looked for, or not
                         // loadable
  Other,
};

// Every failure of the database layer. what() is the message as the client
// library formats the status vector (or the layer's own text), in UTF-8.
//
// A failure the server reported carries the Firebird error codes of its
// status vector (the isc_* codes of <ibase.h>, outermost first) and the
// category they fall in; the layer's own failures carry no codes. Tests and
// callers check them as
//   e.category() == db::ErrorCategory::LockConflict
//   e.hasCode(isc_string_truncation)    // or: e.codes().front() == isc_arith_except
// A cancelled statement carries isc_cancelled (category Other).
class Error : public std::runtime_error {
 public:
  using Code = std::intptr_t;  // ISC_STATUS

  explicit Error(const QString& message, ErrorCategory category = ErrorCategory::Other)
      : std::runtime_error(message.toStdString()), category_(category) {}
  // The category follows from the codes.
  Error(const QString& message, std::vector<Code> codes);
  // A message of its own over `cause`, whose category and codes it keeps
  // when `cause` is an Error (other failures count as Other).
  static Error withContext(const QString& message, const std::exception& cause);

  QString message() const { return QString::fromUtf8(what()); }
  ErrorCategory category() const { return category_; }
  const std::vector<Code>& codes() const { return codes_; }
  bool hasCode(Code code) const;
  // The number the server gave with `code` (the concurrent transaction of
  // isc_concurrent_transaction, say), when it gave one.
  std::optional<std::int64_t> numberOf(Code code) const;
  void setNumbers(std::vector<std::pair<Code, std::int64_t>> numbers) {
    numbers_ = std::move(numbers);
  }

 private:
  ErrorCategory category_;
  std::vector<Code> codes_;
  std::vector<std::pair<Code, std::int64_t>> numbers_;
};

// The category a status vector's codes fall in: a broken connection wins,
// otherwise the first code that names a category.
ErrorCategory categoryOf(const std::vector<Error::Code>& codes);

}  // namespace db
