/*
 * Runs single statements for tests on a connection they supply, through a db::Query that lives for
 * one call; both functions bind their values the same way before executing or opening it.
 */
#include "support/sql_helpers.h"

#include "firebird_access/query.h"

namespace testsupport {

namespace {

void prepare(db::Query& query, const QString& sql, const QVariantList& values) {
  query.setSql({sql});
  for (int i = 0; i < values.size(); ++i) query.param(i).setValue(values[i]);
}

}  // namespace

void execute(db::Connection& connection, const QString& sql, const QVariantList& values) {
  db::Query query(connection);
  prepare(query, sql, values);
  query.execute();
}

QList<QStringList> rowsOf(db::Connection& connection, const QString& sql,
                          const QVariantList& values) {
  db::Query query(connection);
  prepare(query, sql, values);
  query.open();
  QList<QStringList> rows;
  // An empty result is at eof from the start and gives an empty list.
  for (; !query.eof(); query.next()) {
    QStringList row;
    for (int i = 0; i < query.fieldCount(); ++i) row << query.field(i).asText();
    rows << row;
  }
  return rows;
}

}  // namespace testsupport
