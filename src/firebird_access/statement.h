#pragma once

#include "firebird_access/column.h"
#include "firebird_access/handle.h"
#include "firebird_access/message.h"
#include "firebird_access/sql_parameters.h"
#include "firebird_access/values.h"

#include <firebird/Interface.h>

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace db::detail {

// A statement prepared on one attachment, with what its executions need:
// the rewritten text, the parameter and result layouts.
struct PreparedStatement {
  QString text;  // as the caller wrote it (the cache key)
  std::shared_ptr<const ParameterizedSql> sql;
  Handle<Firebird::IStatement> statement;
  unsigned type = 0;  // isc_info_sql_stmt_*
  Handle<Firebird::IMessageMetadata> inMeta;
  std::vector<Column> inputs;
  unsigned inLength = 0;
  Handle<Firebird::IMessageMetadata> outMeta;
  std::shared_ptr<const std::vector<Column>> outputs;
  unsigned outLength = 0;

  bool returnsRows() const { return outputs && !outputs->empty(); }
  bool isSelect() const;
  bool isDdl() const;
  // Frees the statement on the server when a status is given (the
  // attachment is usable); otherwise only lets go of the client's handles.
  void free(Status* status);
  // Forgets the handles without calling the library (it is shut down).
  void abandon() {
    statement.giveUp();
    inMeta.giveUp();
    outMeta.giveUp();
  }
};

// Prepares `text` (its ":Name" parameters already parsed into `sql`) on the
// attachment and describes its parameters and result.
std::unique_ptr<PreparedStatement> prepareStatement(Firebird::IAttachment* attachment,
                                                    Firebird::ITransaction* transaction,
                                                    Status& status, const Charset& charset,
                                                    const QString& text,
                                                    std::shared_ptr<const ParameterizedSql> sql);

// Puts the value of parameter marker `i` into `cells` in the storage form of
// `target`.
using FillParameter = std::function<void(int marker, const Column& target, RowBuilder& cells)>;

// The input message of one execution. Uses the statement's own layout, or a
// copy where a text is longer than the server's parameter so the server
// compares or converts the whole text.
class InputMessage {
 public:
  InputMessage() = default;
  InputMessage(const InputMessage&) = delete;
  InputMessage& operator=(const InputMessage&) = delete;

  void build(const PreparedStatement& statement, const FillParameter& fill, BlobAccess& blobs,
             Status& status);

  Firebird::IMessageMetadata* metadata() const { return meta_; }
  unsigned char* data() { return buffer_.empty() ? nullptr : buffer_.data(); }

 private:
  Firebird::IMessageMetadata* meta_ = nullptr;  // the statement's, or owned_
  Handle<Firebird::IMessageMetadata> owned_;
  std::vector<unsigned char> buffer_;
  RowBuilder cells_;
};

}  // namespace db::detail
