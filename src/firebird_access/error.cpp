/*
 * Sorts Firebird status codes into the categories callers react to, and carries both in an Error.
 * Two switch tables feed one decision, made once when an Error is built from codes; wrapping an
 * Error copies the stored result instead of deciding again.
 */
#include "firebird_access/error.h"

#include <ibase.h>

#include <algorithm>
#include <optional>

namespace db {

namespace {

bool breaksConnection(Error::Code code) {
  switch (code) {
    case isc_network_error:
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_lost_db_connection:
    case isc_att_shutdown:
    case isc_shutdown:
    case isc_conn_lost:
    case isc_connect_reject:
      return true;
    default:
      return false;
  }
}

// No value means the code says nothing by itself, so the caller can try the next one.
std::optional<ErrorCategory> categoryOfCode(Error::Code code) {
  switch (code) {
    case isc_lock_conflict:
    case isc_lock_timeout:
    case isc_deadlock:
    case isc_update_conflict:
    case isc_obj_in_use:
      return ErrorCategory::LockConflict;
    case isc_dsql_relation_err:
    case isc_dsql_field_err:
    case isc_dsql_procedure_err:
    case isc_dsql_function_err:
    case isc_dsql_domain_not_found:
    case isc_dsql_table_not_found:
    case isc_dsql_view_not_found:
    case isc_gennotdef:
    case isc_dyn_table_not_found:
    case isc_dyn_view_not_found:
    case isc_dyn_proc_not_found:
    case isc_dyn_gen_not_found:
    case isc_dyn_domain_not_found:
    case isc_dyn_column_does_not_exist:
      return ErrorCategory::ObjectMissing;
    case isc_arith_except:
    case isc_string_truncation:
    case isc_numeric_out_of_range:
    case isc_convert_error:
    case isc_date_range_exceeded:
    case isc_transliteration_failed:
    case isc_malformed_string:
    case isc_not_valid:
    case isc_not_valid_for:
    case isc_check_constraint:
    case isc_unique_key_violation:
    case isc_foreign_key:
    case isc_no_dup:
      return ErrorCategory::ValueRefused;
    default:
      return std::nullopt;
  }
}

}  // namespace

ErrorCategory categoryOf(const std::vector<Error::Code>& codes) {
  // Needs a pass of its own: {isc_deadlock, isc_net_read_err} must give ConnectionLost, though the
  // deadlock comes first. An empty vector falls through to Other.
  if (std::any_of(codes.begin(), codes.end(), breaksConnection))
    return ErrorCategory::ConnectionLost;
  for (const Error::Code code : codes) {
    if (const auto category = categoryOfCode(code)) return *category;
  }
  return ErrorCategory::Other;
}

// Members are initialised in declaration order, so category_ must stay declared before codes_:
// categoryOf has to read the codes before they are moved away.
Error::Error(const QString& message, std::vector<Code> codes)
    : std::runtime_error(message.toStdString()),
      category_(categoryOf(codes)),
      codes_(std::move(codes)) {}

Error Error::withContext(const QString& message, const std::exception& cause) {
  // Starts as Other without codes. The text of `cause` is not carried over, so `message` must
  // include whatever of it should be seen.
  Error wrapped(message);
  if (const auto* error = dynamic_cast<const Error*>(&cause)) {
    wrapped.category_ = error->category_;
    wrapped.codes_ = error->codes_;
    wrapped.numbers_ = error->numbers_;
  }
  return wrapped;
}

std::optional<std::int64_t> Error::numberOf(Code code) const {
  // With a repeated code, the first number wins.
  for (const auto& [withCode, number] : numbers_)
    if (withCode == code) return number;
  return std::nullopt;
}

bool Error::hasCode(Code code) const {
  return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
}

}  // namespace db
