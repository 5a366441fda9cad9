/*
 * Rewrites the text of entries lacking client data: it gathers their client numbers, fetches the
 * names in one request and then composes each text. Entries that have their data stay untouched.
 */
#include "workflows/NomearClientesSemDados.h"

#include "firebird_access/query.h"
#include "workflows/sales_sets.h"

#include <QSet>

QHash<qint64, QString> NomesNasVendas(const Bancos& bancos, const QList<int>& clientes) {
  QHash<qint64, QString> nomes;
  // With no numbers to look up, the sales database is not queried at all.
  if (clientes.isEmpty()) return nomes;
  const PerNumberRead cadastro{
      {{"CadClientes", "CodCliente"}, {"CadClientes", "Nome"}},
      "FOR SELECT FIRST 1 CodCliente, Nome FROM CadClientes WHERE CodCliente = :numero_lido "
      "INTO :CodCliente, :Nome DO SUSPEND;"};
  db::Query q(bancos.vendas.conexao);
  for (const SalesRow& linha : readPerNumber(q, cadastro, clientes))
    nomes.insert(linha.value("CodCliente").toLongLong(), linha.text("Nome").trimmed());
  q.close();
  return nomes;
}

void NomearClientesSemDados(const Bancos& bancos, QList<ItemCliente>& clientes) {
  QList<int> numeros;
  QSet<qint64> vistos;
  // Each client is asked for once however many sales it has: entries of clients 6, 6 and 9 give
  // the numbers 6 and 9.
  for (const ItemCliente& c : clientes)
    if (c.semDados && c.numeroCli && !vistos.contains(*c.numeroCli)) {
      vistos.insert(*c.numeroCli);
      numeros.append(int(*c.numeroCli));
    }
  const QHash<qint64, QString> nomes = NomesNasVendas(bancos, numeros);
  for (ItemCliente& c : clientes) {
    if (!c.semDados) continue;
    if (!c.numeroCli) {
      c.texto = QStringLiteral(" - (venda sem cliente na lista)");
      continue;
    }
    const QString numero = QString::number(*c.numeroCli);
    const auto nome = nomes.constFind(*c.numeroCli);
    // A client missing from the sales database and one whose name is blank, trimmed to empty, both
    // get the form with the number alone.
    c.texto = nome != nomes.cend() && !nome->isEmpty()
                  ? QStringLiteral("%1 - %2 (sem dados de cadastro na lista)").arg(numero, *nome)
                  : QStringLiteral("%1 - (sem dados de cadastro na lista)").arg(numero);
  }
}
