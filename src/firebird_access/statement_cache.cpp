/*
 * Keeps prepared statements keyed by the exact text they were asked for, so a repeated query skips
 * the prepare step. The map owns the statements; find lends a reference, while take hands the
 * ownership over. Removals raise generation_, which tells holders of a reference that it may be
 * dangling. freeNaming and clear free the statements before erasing them, and abandon drops them
 * without a status.
 */
#include "firebird_access/statement_cache.h"

#include <QRegularExpression>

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
  // Clearing here ends references handed out earlier, even those to other texts.
  if (statements_.size() >= kMaxCachedStatements) clear(&status);
  std::unique_ptr<PreparedStatement> prepared = prepare();
  // The entry is made after prepare() has returned: if that throws, the map gains no null pointer
  // that a later find would dereference.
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

bool StatementCache::freeNaming(const QStringList& names, Status& status) {
  if (names.isEmpty()) return false;
  QStringList alternatives;
  for (const QString& name : names) alternatives << QRegularExpression::escape(name);
  // A whole identifier: "Lista7" is not named by "Lista70" or "XLista7".
  const QRegularExpression naming(
      QStringLiteral("(?<![A-Za-z0-9_$])(%1)(?![A-Za-z0-9_$])").arg(alternatives.join('|')),
      QRegularExpression::CaseInsensitiveOption);
  bool freed = false;
  for (auto entry = statements_.begin(); entry != statements_.end();) {
    if (naming.match(entry->first).hasMatch()) {
      entry->second->free(&status);
      entry = statements_.erase(entry);
      freed = true;
    } else {
      ++entry;
    }
  }
  if (freed) ++generation_;
  return freed;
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
