#pragma once

#include "core/EstadoTrabalho.h"
#include "firebird_access/query.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The dispatch date as the date-time the statements' parameters take.
inline QDateTime dispatchDateParameter() {
  return QDateTime(DataSaidaAtual, QTime(0, 0));
}

// Every statement of the workflows is set up the same way: the query object
// is closed, its text cleared and the statement's lines added in order.
inline void prepareStatement(db::Query& consulta, const QStringList& linhas) {
  consulta.close();
  consulta.clearSql();
  for (const QString& linha : linhas) consulta.addSql(linha);
}
