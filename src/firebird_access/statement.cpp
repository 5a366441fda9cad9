/*
 * Prepares statements together with the layouts their executions need, and builds the input
 * message for one execution. build works in a fixed order: it collects the values as cells,
 * settles the layout from them, and only then sizes and writes the buffer, because a text that
 * does not fit changes the offsets. Without such a text the message borrows the statement's
 * metadata, so the prepared statement has to outlive the message's use.
 */
#include "firebird_access/statement.h"

#include <ibase.h>

namespace db::detail {

bool PreparedStatement::isSelect() const {
  return type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
}

bool PreparedStatement::isDdl() const {
  return type == isc_info_sql_stmt_ddl;
}

void PreparedStatement::free(Status* status) {
  inMeta.reset();
  outMeta.reset();
  if (status && statement) {
    try {
      statement->free(status);
      // A successful free has already released the interface, so the handle must forget it instead
      // of releasing it again.
      statement.giveUp();
      return;
    } catch (const Firebird::FbException&) {
      // The handle is let go below; the server frees it with the attachment.
    }
  }
  statement.reset();
}

std::unique_ptr<PreparedStatement> prepareStatement(Firebird::IAttachment* attachment,
                                                    Firebird::ITransaction* transaction,
                                                    Status& status, const Charset& charset,
                                                    const QString& text,
                                                    std::shared_ptr<const ParameterizedSql> sql) {
  auto ps = std::make_unique<PreparedStatement>();
  ps->text = text;
  ps->sql = std::move(sql);
  // The server reads statement texts in the connection's character set.
  const std::string server = charset.encode(ps->sql->serverText);
  // Prefetching brings the type and both layouts along with the prepare, sparing the calls below
  // further exchanges with the server.
  ps->statement.reset(
      attachment->prepare(&status, transaction, static_cast<unsigned>(server.size()), server.data(),
                          SQL_DIALECT_V6, Firebird::IStatement::PREPARE_PREFETCH_METADATA));
  ps->type = ps->statement->getType(&status);
  ps->inMeta.reset(ps->statement->getInputMetadata(&status));
  ps->inputs = describeMessage(ps->inMeta.get(), status, charset);
  const auto& names = ps->sql->names;
  const auto& markers = ps->sql->markers;
  // Inputs and markers run in parallel, so a name used twice labels two inputs alike. An unnamed
  // parameter is labelled by its position counted from 0.
  for (size_t i = 0; i < ps->inputs.size(); ++i) {
    // Conversion errors name the parameter by this.
    if (i < markers.size() && !names[markers[i]].isEmpty()) {
      ps->inputs[i].name = QStringLiteral("parameter ") + names[markers[i]];
    } else {
      ps->inputs[i].name = QStringLiteral("parameter %1").arg(i);
    }
  }
  ps->inLength = ps->inMeta->getMessageLength(&status);
  ps->outMeta.reset(ps->statement->getOutputMetadata(&status));
  // Shared ownership lets a holder of the columns keep them after the statement is gone.
  ps->outputs = std::make_shared<const std::vector<Column>>(
      describeMessage(ps->outMeta.get(), status, charset));
  ps->outLength = ps->outMeta->getMessageLength(&status);
  return ps;
}

void InputMessage::build(const PreparedStatement& ps, const FillParameter& fill, BlobAccess& blobs,
                         Status& status) {
  const int count = static_cast<int>(ps.inputs.size());
  meta_ = ps.inMeta.get();
  if (count == 0) return;
  cells_.reset(count);
  // A copy of the inputs, made only when the first value needs a different layout.
  std::vector<Column> targets;
  bool coerced = false;
  for (int i = 0; i < count; ++i) {
    const Column& server = ps.inputs[static_cast<size_t>(i)];
    if (server.sqlType == SQL_NULL) {
      // "? IS NULL": the server only asks for a null flag; a value is sent
      // as text for it to convert.
      Column text = server;
      text.type = FieldType::Text;
      text.sqlType = SQL_VARYING;
      fill(i, text, cells_);
    } else {
      fill(i, server, cells_);
    }
    const CellRef cell = cells_.cell(i, server.holdsBytes() || server.sqlType == SQL_NULL);
    // For "? IS NULL" a null value needs no text type, since the null flag alone answers the
    // question.
    const bool needsVarying = server.sqlType == SQL_NULL ? !cell.null : !fitsMessage(server, cell);
    if (needsVarying && !coerced) {
      targets = ps.inputs;
      coerced = true;
    }
    if (needsVarying) {
      Column& t = targets[static_cast<size_t>(i)];
      t.type = FieldType::Text;
      t.sqlType = SQL_VARYING;
      // A 12-byte text that does not fit gets length 12; an empty text still gets 1, so the length
      // is never zero.
      t.length = static_cast<unsigned>(qMax<size_t>(cell.bytes.size(), 1));
    }
  }
  const std::vector<Column>* layout = &ps.inputs;
  if (coerced) {
    Handle<Firebird::IMetadataBuilder> builder(ps.inMeta->getBuilder(&status));
    for (int i = 0; i < count; ++i) {
      const Column& t = targets[static_cast<size_t>(i)];
      // A parameter that is already varying keeps its type and character set and only has its
      // length set; other types are turned into text, with scale and subtype cleared.
      if (t.sqlType == SQL_VARYING && ps.inputs[static_cast<size_t>(i)].sqlType != SQL_VARYING) {
        // In Firebird's type codes the low bit marks a value that may be null.
        builder->setType(&status, static_cast<unsigned>(i), SQL_VARYING + 1);
        builder->setScale(&status, static_cast<unsigned>(i), 0);
        builder->setSubType(&status, static_cast<unsigned>(i), 0);
        if (ps.inputs[static_cast<size_t>(i)].sqlType == SQL_NULL) {
          builder->setCharSet(&status, static_cast<unsigned>(i), 127);  // CS_dynamic
        }
      }
      if (t.sqlType == SQL_VARYING) builder->setLength(&status, static_cast<unsigned>(i), t.length);
    }
    owned_.reset(builder->getMetadata(&status));
    meta_ = owned_.get();
    // Changing one parameter's length can move those after it, so the offsets are read again from
    // the finished metadata for all of them.
    for (int i = 0; i < count; ++i) {
      Column& t = targets[static_cast<size_t>(i)];
      t.offset = owned_->getOffset(&status, static_cast<unsigned>(i));
      t.nullOffset = owned_->getNullOffset(&status, static_cast<unsigned>(i));
    }
    layout = &targets;
  }
  buffer_.assign(meta_->getMessageLength(&status), 0);
  for (int i = 0; i < count; ++i) {
    const Column& server = ps.inputs[static_cast<size_t>(i)];
    const Column& target = (*layout)[static_cast<size_t>(i)];
    // The cell is read by the server's type, as it was filled, but written by the layout chosen
    // above.
    writeCell(target, cells_.cell(i, server.holdsBytes() || server.sqlType == SQL_NULL),
              buffer_.data(), blobs);
  }
}

}  // namespace db::detail
