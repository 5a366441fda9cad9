#include "firebird_access/statement_cache.h"

namespace db::detail {

namespace {

// Above this many distinct texts the cache starts over, so statements built
// with values written into their text cannot grow it without bound.
constexpr size_t kMaxCachedStatements = 500;

}  // namespace

PreparedStatement& StatementCache::find(const QString& text, const Prepare& prepare,
                                        Status& status) {
  auto found = statements_.find(text);
  if (found != statements_.end()) return *found->second;
  if (statements_.size() >= kMaxCachedStatements) clear(&status);
  std::unique_ptr<PreparedStatement> prepared = prepare();
  auto& entry = statements_[text];
  entry = std::move(prepared);
  return *entry;
}

std::unique_ptr<PreparedStatement> StatementCache::take(const QString& text) {
  auto found = statements_.find(text);
  if (found == statements_.end()) return {};
  std::unique_ptr<PreparedStatement> taken = std::move(found->second);
  statements_.erase(found);
  ++generation_;
  return taken;
}

void StatementCache::clear(Status* status) {
  for (auto& entry : statements_) entry.second->free(status);
  statements_.clear();
  ++generation_;
}

void StatementCache::abandon() {
  for (auto& entry : statements_) entry.second->abandon();
  statements_.clear();
  ++generation_;
}

}  // namespace db::detail
