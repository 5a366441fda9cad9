#pragma once

#include "firebird_access/message.h"
#include "firebird_access/statement.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <unordered_map>

namespace db::detail {

// The statements prepared on one attachment, by the text their callers
// wrote. A query may keep a reference to an entry while generation() stays
// the same: every removal changes it.
class StatementCache {
 public:
  using Prepare = std::function<std::unique_ptr<PreparedStatement>()>;

  StatementCache() = default;
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  // The entry for `text`, prepared by `prepare` when there is none. `status`
  // frees the statements of a full cache on the server.
  PreparedStatement& find(const QString& text, const Prepare& prepare, Status& status);
  // Takes the entry for `text` out of the cache, to run it uncached.
  std::unique_ptr<PreparedStatement> take(const QString& text);
  // Frees, with `status`, the statements whose text names one of `names`
  // (an identifier, compared without letter case); true when there were any.
  bool freeNaming(const QStringList& names, Status& status);
  // Empties the cache: with a status the statements are freed on the server
  // (the attachment is usable), without one only the client's handles go.
  void clear(Status* status);
  // Forgets every handle without calling the client library (it is shut
  // down).
  void abandon();

  unsigned generation() const { return generation_; }

 private:
  std::unordered_map<QString, std::unique_ptr<PreparedStatement>> statements_;
  unsigned generation_ = 1;
};

}  // namespace db::detail
