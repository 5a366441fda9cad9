#pragma once

#include "firebird_access/column.h"
#include "firebird_access/connection_impl.h"
#include "firebird_access/query.h"
#include "firebird_access/row.h"
#include "firebird_access/sql_parameters.h"
#include "firebird_access/statement.h"

#include <QString>
#include <QVariant>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace db {

struct Query::Impl {
  Connection* owner;
  Connection::Impl* connection;  // null once the connection is destroyed

  QStringList lines;
  QString text;
  bool textValid = false;
  std::shared_ptr<const detail::ParameterizedSql> parsed;
  std::vector<QVariant> values;
  QList<FieldDef> declared;

  detail::PreparedStatement* prepared = nullptr;
  unsigned preparedGeneration = 0;

  // The result, fetched whole.
  bool active = false;
  std::shared_ptr<const std::vector<detail::Column>> columns;
  std::vector<char> holdsBytes;  // per column
  std::vector<detail::Row> rows;
  int current = 0;
  bool atEof = true;
  std::vector<int> visible;         // field index -> column
  std::vector<int> declaredIndex;   // column -> index into declared, or -1
  std::vector<QString> fieldNames;  // per field index

  State state = State::Inactive;
  detail::RowBuilder pending;
  std::vector<char> assigned;  // per column, in insert or edit state
  int editRow = -1;

  // Locate indexes by column set ("2;5"): row numbers by the hash of their
  // values in those columns.
  struct LocateIndex {
    std::vector<int> columns;
    std::unordered_multimap<size_t, int> rows;
  };
  std::map<QString, LocateIndex> indexes;

  Impl(Connection& c);

  Connection::Impl& conn();
  const QString& sqlText();
  const detail::ParameterizedSql& parameters();
  detail::PreparedStatement& statement(Firebird::ITransaction* transaction);
  void sqlChanged();
  void setParam(int index, const QVariant& value);

  void closeResult();
  void runOpen();
  void runExecute();
  void buildInput(detail::PreparedStatement& ps, detail::BlobAccess& blobs,
                  detail::InputMessage& in);
  void fetch(detail::PreparedStatement& ps, Firebird::ITransaction* tra, detail::InputMessage& in,
             std::vector<detail::Row>& out);
  void bindFields();

  void requireActive() const;
  const detail::Column& column(int c) const { return (*columns)[static_cast<size_t>(c)]; }
  int columnCount() const { return columns ? static_cast<int>(columns->size()) : 0; }
  bool isBytes(int c) const { return holdsBytes[static_cast<size_t>(c)] != 0; }
  int fieldColumn(int field) const;
  int findField(const QString& name) const;  // field index or -1
  detail::CellRef cell(int column) const;

  // Row editing (query_editing.cpp).
  void checkBrowseMode();  // posts a pending insert or edit
  void assign(int field, const QVariant& value);
  QString editTable() const;
  std::vector<int> keyColumns(const QString& table);
  void postInsert();
  void postUpdate();
  void buildEditInput(detail::PreparedStatement& ps, detail::BlobAccess& blobs,
                      detail::InputMessage& in, const std::vector<int>& newColumns,
                      const detail::Row* old = nullptr, const std::vector<int>& oldColumns = {});

  // Locate (query_locate.cpp).
  size_t rowHash(const LocateIndex& index, int row) const;
  void indexRow(int row);
  void unindexRow(int row);
};

}  // namespace db
