/*
 * Supplies two fragments of a Firebird block's text and turns the rows that block returns into the
 * list of clients. The fragments and the reader agree only through column names and the `tipo`
 * mark, 'L' for an entry and 'C' for a client row, so a change to one must be carried to the
 * others. FecharStatus places the fragments around its own statements and hands the opened query
 * to the reader.
 */
#include "workflows/ClientesAServir.h"

#include "db/ModuloListaEntregas.h"
#include "firebird_access/query.h"

#include <QHash>
#include <optional>

QStringList RetornosClientesAServir(qint64 vendedor) {
  const QString lancamentos = TabelaDoVendedor(kListaLancamentos, vendedor);
  const QString cadastros = TabelaDoVendedor(kCadClientesEnt, vendedor);
  return {"RETURNS (tipo CHAR(1),", "numerovenda TYPE OF COLUMN " + lancamentos + ".numerovenda,",
          "liberado TYPE OF COLUMN " + lancamentos + ".liberado,",
          "numerocli TYPE OF COLUMN " + cadastros + ".numerocli,",
          "nome TYPE OF COLUMN " + cadastros + ".nome)"};
}

QStringList LeituraClientesAServir(qint64 vendedor, const QString& saida) {
  // Output variables keep their values between SUSPENDs: without the nulls, client rows would
  // repeat the last entry's sale.
  return {"  FOR SELECT numerovenda, liberado, numerocli FROM " +
              TabelaDoVendedor(kListaLancamentos, vendedor) + " WHERE datasaida = :" + saida,
          "  INTO :numerovenda, :liberado, :numerocli DO",
          "  BEGIN",
          "    tipo = 'L';",
          "    nome = NULL;",
          "    SUSPEND;",
          "  END",
          "  FOR SELECT numerocli, nome FROM " + TabelaDoVendedor(kCadClientesEnt, vendedor),
          "  INTO :numerocli, :nome DO",
          "  BEGIN",
          "    tipo = 'C';",
          "    numerovenda = NULL;",
          "    liberado = NULL;",
          "    SUSPEND;",
          "  END"};
}

QList<ItemCliente> ItensClientesAServir(db::Query& bloco) {
  struct Lancamento {
    qint64 venda;
    std::optional<qint64> cliente;  // none: it matches no client row
  };
  QList<Lancamento> lancamentos;
  QHash<qint64, QString> primeiroCadastro;
  for (; !bloco.eof(); bloco.next()) {
    const db::Field numerocli = bloco.field("numerocli");
    if (bloco.field("tipo").asText() == "L") {
      if (bloco.field("liberado").asText() == "S") continue;
      Lancamento l{bloco.field("numerovenda").asInt64(), std::nullopt};
      if (!numerocli.isNull()) l.cliente = numerocli.asInt64();
      lancamentos.append(l);
    } else if (!numerocli.isNull() && !primeiroCadastro.contains(numerocli.asInt64())) {
      // Later rows of the same client are ignored: (7, A) then (7, B) leaves "7 - A".
      primeiroCadastro.insert(numerocli.asInt64(),
                              numerocli.asText() + " - " + bloco.field("nome").asText());
    }
  }
  bloco.close();
  QList<ItemCliente> itens;
  itens.reserve(lancamentos.size());
  // Matching waits until here because the client rows arrive after all the entries.
  for (const Lancamento& l : lancamentos) {
    const auto achado =
        l.cliente ? primeiroCadastro.constFind(*l.cliente) : primeiroCadastro.cend();
    // A client row with an empty name still counts as data; a missing row or a null client number
    // does not.
    const bool semDados = achado == primeiroCadastro.cend();
    itens.append({semDados ? QStringLiteral(" - ") : *achado, l.venda, l.cliente, semDados});
  }
  return itens;
}
