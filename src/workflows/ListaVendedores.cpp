/*
 * Runs one query for the salespeople flagged "S" and turns each row into a list item, converting
 * the code from text to a whole number on the way.
 */
#include "workflows/ListaVendedores.h"

#include "db/ModuloVendas.h"
#include "firebird_access/query.h"
#include "workflows/statements.h"

#include <QLocale>
#include <stdexcept>

namespace {

// A code read as text and converted with the system's number format. Only
// whole numbers are stored in the lists' tags.
qint64 NumeroDoTexto(const QString& texto) {
  // The whole-number reading comes first so that long codes don't lose digits in a double. With a
  // decimal comma, "12,6" fails there, reads as 12.6 and is rounded to 13.
  const QLocale sistema;
  bool ok = false;
  const qint64 inteiro = sistema.toLongLong(texto, &ok);
  if (ok) return inteiro;
  const double numero = sistema.toDouble(texto, &ok);
  // Nothing here catches this, so a single unreadable code, an empty text included, ends the whole
  // read.
  if (!ok) throw std::runtime_error(("'" + texto + "' não é um número válido").toStdString());
  return qRound64(numero);
}

}  // namespace

QList<ItemVendedor> VendedoresDaExpedicao(ModuloVendas& vendas) {
  db::Query vendedores(vendas.conexao);
  prepareStatement(vendedores,
                   {"SELECT *", "FROM CadVendedoresNuviTerra", "WHERE", "ExibirExpedicao = :Par0",
                    "Order By vendedor"},
                   {QStringLiteral("S")});
  vendedores.open();

  QList<ItemVendedor> itens;
  for (; !vendedores.eof(); vendedores.next()) {
    itens.append({vendedores.field(QStringLiteral("vendedor")).asText(),
                  NumeroDoTexto(vendedores.field(QStringLiteral("codvendedor")).asText()),
                  vendedores.field(QStringLiteral("vendedorbras")).asText()});
  }
  return itens;
}
