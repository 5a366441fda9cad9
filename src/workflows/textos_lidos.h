#pragma once

#include "firebird_access/query.h"

#include <QString>

// The sheet's texts as the list's CHAR and VARCHAR columns hold them, without
// the blanks a CHAR column pads with.
inline QString SemBrancosFinais(QString texto) {
  qsizetype fim = texto.size();
  while (fim > 0 && texto.at(fim - 1).isSpace()) --fim;
  texto.truncate(fim);
  return texto;
}

inline QString Texto(db::Query& q, const char* coluna) {
  return SemBrancosFinais(q.field(QString::fromLatin1(coluna)).asText());
}
