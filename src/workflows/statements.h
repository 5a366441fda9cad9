#pragma once

#include "core/EstadoTrabalho.h"
#include "firebird_access/query.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The dispatch date as the date-time the statements' parameters take.
inline QDateTime dispatchDateParameter(const QDate& dataSaida) {
  return QDateTime(dataSaida, QTime(0, 0));
}

// Every statement of the workflows is set up the same way: the query object
// takes the statement's lines (which closes what it had open and drops the
// previous parameter values), then the parameters :Par0, :Par1, ... the
// values in order. A parameter may also be set by name afterwards.
inline void prepareStatement(db::Query& consulta, const QStringList& linhas,
                             const QVariantList& valores = {}) {
  consulta.setSql(linhas);
  for (int i = 0; i < valores.size(); ++i) consulta.param(i).setValue(valores[i]);
}
