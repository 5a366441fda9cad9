#include "workflows/GerarLista.h"

#include "core/EstadoTrabalho.h"
#include "core/action_log.h"
#include "db/Bancos.h"
#include "db/salesperson_lock.h"
#include "firebird_access/batch_writer.h"
#include "firebird_access/error.h"
#include "firebird_access/transaction.h"
#include "platform/log.h"
#include "platform/services.h"
#include "workflows/CarregamentoCompleto.h"
#include "workflows/ClientesAServir.h"
#include "workflows/LeiturasVendas.h"
#include "workflows/list_text_fit.h"
#include "workflows/sales_sets.h"
#include "workflows/statements.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QVariantList>
#include <algorithm>
#include <exception>
#include <optional>

namespace {

// A time of day held as a date-time whose date part is zero.
QDateTime horaDoDia(const QTime& hora) {
  return QDateTime(QDate(1899, 12, 30), hora);
}

// The list tables whose columns receive copied texts.
QStringList tabelasCopiadas(const EstadoTrabalho& estado) {
  QStringList tabelas;
  for (const TabelaVendedor& tabela : tabelasVendedor()) {
    if (tabela.recebeCopia) tabelas << TabelaDoVendedor(tabela.base, estado.codVendedor);
  }
  return tabelas;
}

// The values of the columns of the list table `base` that the copy takes
// from the sales table `tabelaVendas`, out of `linha`; all but `exceto`. A
// text is kept up to the column's cut.
QList<db::ColumnValue> Copiados(const QString& base, const QString& tabelaVendas,
                                const SalesRow& linha, const QString& exceto = {}) {
  QList<db::ColumnValue> valores;
  for (const ColunaLista& c : colunasCopiadas(base, tabelaVendas)) {
    if (c.nome.compare(exceto, Qt::CaseInsensitive) == 0) continue;
    QVariant valor = linha.value(c.origem.coluna);
    if (c.corte > 0 && valor.typeId() == QMetaType::QString) valor = valor.toString().left(c.corte);
    valores.append({c.nome, valor});
  }
  return valores;
}

// The texts among `valores` as the columns of `tabela` take them; `onde`
// names whose row it is. Every row on its way into the list passes here.
QList<db::ColumnValue> Ajustados(ListTextFit& ajuste, const QString& tabela,
                                 QList<db::ColumnValue> valores, const QString& onde) {
  for (db::ColumnValue& valor : valores) {
    if (valor.value.typeId() == QMetaType::QString)
      valor.value = ajuste.fit(tabela, valor.column, valor.value.toString(), onde);
  }
  return valores;
}

// Every step is one transaction on each connection it uses: the list's rows
// of a step are written together or not at all, and its statements cost no
// transaction of their own. A step that fails leaves what the steps before
// it wrote. The list side commits first: the sales side is only read, so a
// sales link lost at that moment cannot take the step's rows with it. (The
// generation's reading steps share one transaction of the sales side, which
// the step then finds open and leaves to the generation.)
class Passo {
 public:
  enum Lados { SoLista, ListaEVendas };
  explicit Passo(const Bancos& bancos, Lados lados = ListaEVendas) : lista_(bancos.lista.conexao) {
    if (lados == ListaEVendas) vendas_.emplace(bancos.vendas.conexao);
  }
  void concluir() {
    lista_.commit();
    if (vendas_) vendas_->commit();
  }

 private:
  db::Transaction lista_;
  std::optional<db::Transaction> vendas_;
};

// Step 1: what is not yet released for the date goes, with its items, and
// the salesperson's open invoices, in one request. The open invoices of a
// list already loaded are what the drivers collect: they are published again
// in the same step, for the clients of the released entries the same request
// returns (each once, in the entries' order).
void RemoverNaoLiberados(const Bancos& bancos, const EstadoTrabalho& estado) {
  const QString lancamentos = TabelaDoVendedor(kListaLancamentos, estado.codVendedor);
  db::Query q(bancos.lista.conexao);
  prepareStatement(
      q,
      {"EXECUTE BLOCK (", "data TYPE OF COLUMN " + lancamentos + ".datasaida = :Par0,",
       "liberado TYPE OF COLUMN " + lancamentos + ".liberado = :Par1,",
       "sim TYPE OF COLUMN " + lancamentos + ".liberado = :Par2)",
       "RETURNS (numerocli TYPE OF COLUMN " + lancamentos + ".numerocli)",
       "AS DECLARE numerovenda INTEGER; BEGIN",
       "DELETE FROM " + TabelaDoVendedor(kPendenciasCli, estado.codVendedor) + ";",
       "FOR SELECT numerovenda FROM " + lancamentos,
       "WHERE datasaida = :data and liberado = :liberado INTO :numerovenda DO",
       "DELETE FROM " + TabelaDoVendedor(kListaItens, estado.codVendedor) +
           " WHERE numerovenda = :numerovenda;",
       "DELETE FROM " + lancamentos + " WHERE datasaida = :data and liberado = :liberado;",
       "FOR SELECT numerocli FROM " + lancamentos + " WHERE liberado = :sim",
       "ORDER BY numerovenda INTO :numerocli DO SUSPEND;", "END"},
      {dispatchDateParameter(estado.dataSaida), QStringLiteral("N"), QStringLiteral("S")});
  q.open();
  QList<int> clientes;
  QSet<int> vistos;
  for (; !q.eof(); q.next()) {
    if (q.field(0).isNull()) continue;
    const int numeroCli = q.field(0).asInt();
    if (!vistos.contains(numeroCli)) clientes.append(numeroCli);
    vistos.insert(numeroCli);
  }
  q.close();
  RepublicarPendenciasLiberadas(bancos, estado, clientes);
}

// An entry the table holds already is never refreshed: the server skips it.
void IncluirLancamento(const EstadoTrabalho& estado, ListTextFit& ajuste, db::BatchWriter& gravacao,
                       const SalesRow& venda) {
  QList<db::ColumnValue> valores = Copiados(kListaLancamentos, "Vendas", venda);
  valores.append(db::ColumnValue{"liberado", "N"});
  const QString tabela = TabelaDoVendedor(kListaLancamentos, estado.codVendedor);
  gravacao.insertNew(tabela,
                     Ajustados(ajuste, tabela, valores, "venda " + venda.text("NumeroVenda")),
                     {"numerovenda"});
}

// Step 2: one entry per sale of the date whose salesperson row carries the
// salesperson's name.
void IncluirVendasDoVendedor(const Bancos& bancos, const EstadoTrabalho& estado,
                             ListTextFit& ajuste) {
  db::BatchWriter gravacao(bancos.lista.conexao);
  QSet<int> incluidas;
  for (const SalesRow& venda :
       VendasDoVendedor(bancos.vendas.conexao, estado.dataSaida, estado.codVendedor)) {
    const int numeroVenda = venda.number("NumeroVenda");
    if (incluidas.contains(numeroVenda)) continue;
    incluidas.insert(numeroVenda);
    IncluirLancamento(estado, ajuste, gravacao, venda);
  }
  gravacao.flush();
}

// An entry of the list, as the generation's later steps take it.
struct Lancamento {
  int id = 0;
  int numeroCli = 0;
  int numeroVenda = 0;
};

// The entries without a date go, and the entries are read in the table's
// sale order, in one request.
QList<Lancamento> RemoverSemDataELerLancamentos(const Bancos& bancos,
                                                const EstadoTrabalho& estado) {
  const QString tabela = TabelaDoVendedor(kListaLancamentos, estado.codVendedor);
  db::Query q(bancos.lista.conexao);
  prepareStatement(
      q, {"EXECUTE BLOCK RETURNS (id TYPE OF COLUMN " + tabela + ".id, numerocli TYPE OF COLUMN " +
              tabela + ".numerocli, numerovenda TYPE OF COLUMN " + tabela + ".numerovenda)",
          "AS BEGIN", "DELETE FROM " + tabela + " where datasaida is null;",
          "FOR SELECT id, numerocli, numerovenda FROM " + tabela +
              " order by numerovenda INTO :id, :numerocli, :numerovenda DO SUSPEND;",
          "END"});
  q.open();
  QList<Lancamento> lancamentos;
  for (; !q.eof(); q.next())
    lancamentos.append({q.field(0).asInt(), q.field(1).asInt(), q.field(2).asInt()});
  return lancamentos;
}

// The values of one column of the entries, each once, in the order of its
// first entry.
QList<int> Distintos(const QList<Lancamento>& lancamentos, int Lancamento::*coluna) {
  QList<int> numeros;
  QSet<int> vistos;
  for (const Lancamento& lancamento : lancamentos) {
    const int numero = lancamento.*coluna;
    if (!vistos.contains(numero)) numeros.append(numero);
    vistos.insert(numero);
  }
  return numeros;
}

QList<int> ClientesDosLancamentos(const QList<Lancamento>& lancamentos) {
  return Distintos(lancamentos, &Lancamento::numeroCli);
}

QList<int> VendasDosLancamentos(const QList<Lancamento>& lancamentos) {
  return Distintos(lancamentos, &Lancamento::numeroVenda);
}

// Step 3: contact, notes and payment method from the client details of the
// list's clients, read in one request and searched per entry.
QList<Lancamento> CopiarDetalhesClientes(const Bancos& bancos, const EstadoTrabalho& estado,
                                         ListTextFit& ajuste) {
  const QList<Lancamento> lancamentos = RemoverSemDataELerLancamentos(bancos, estado);
  const QHash<int, SalesRow> detalhes =
      DetalhesDosClientes(bancos.vendas.conexao, ClientesDosLancamentos(lancamentos));

  db::BatchWriter gravacao(bancos.lista.conexao);
  for (const Lancamento& lancamento : lancamentos) {
    const auto detalhe = detalhes.constFind(lancamento.numeroCli);
    if (detalhe == detalhes.constEnd()) continue;
    const QList<db::ColumnValue> valores =
        Copiados(kListaLancamentos, "CadClientesDetNuviTerra", *detalhe);
    if (std::all_of(valores.begin(), valores.end(),
                    [](const db::ColumnValue& v) { return v.value.toString().isEmpty(); }))
      continue;
    const QString tabela = TabelaDoVendedor(kListaLancamentos, estado.codVendedor);
    const QString onde = QStringLiteral("cliente %1 (venda %2)")
                             .arg(lancamento.numeroCli)
                             .arg(lancamento.numeroVenda);
    gravacao.update(tabela, Ajustados(ajuste, tabela, valores, onde), {{"ID", lancamento.id}});
  }
  gravacao.flush();
  return lancamentos;
}

// A line is shown when its product has no settings row or one that says so.
bool ItemExibido(const SalesRow& item) {
  return item.number("TemAjuste") == 0 || item.text("ExibirNoApp") == "S";
}

// A line already on the list is left as it is: the server skips it, in the
// statement that would write it again.
void IncluirItem(const EstadoTrabalho& estado, ListTextFit& ajuste, db::BatchWriter& gravacao,
                 const SalesRow& item) {
  const QList<db::ColumnValue> valores = Copiados(kListaItens, "VendasItens", item);
  const QString tabela = TabelaDoVendedor(kListaItens, estado.codVendedor);
  gravacao.insertNew(
      tabela,
      Ajustados(ajuste, tabela, valores,
                "venda " + item.text("NumeroVenda") + ", item " + item.text("NumeroLanc")),
      {"numerovenda", "numerolanc"});
}

using ParDeItem = QPair<int, int>;

// Step 4: the item lines of every entry, released or not. The entries are
// those step 3 read: nothing changed them since but their details.
void IncluirItens(const Bancos& bancos, const EstadoTrabalho& estado, ListTextFit& ajuste,
                  const QList<Lancamento>& lancamentos) {
  db::BatchWriter gravacao(bancos.lista.conexao);
  QSet<ParDeItem> incluidos;
  for (const SalesRow& item :
       ItensDasVendas(bancos.vendas.conexao, VendasDosLancamentos(lancamentos))) {
    if (!ItemExibido(item)) continue;
    const ParDeItem par{item.number("NumeroVenda"), item.number("NumeroLanc")};
    if (incluidos.contains(par)) continue;
    incluidos.insert(par);
    IncluirItem(estado, ajuste, gravacao, item);
  }
  gravacao.flush();
}

// The client and loan rows the salesperson's tables hold are read whole
// once and searched in memory. A row found is updated, by its key; a missing
// one is inserted. A row written earlier in the step is written again with
// the new values, as editing it anew would.
class CopiaClientes {
 public:
  CopiaClientes(const Bancos& bancos, const EstadoTrabalho& estado, ListTextFit& ajuste)
      : bancos_(bancos), estado_(estado), ajuste_(ajuste), gravacao_(bancos.lista.conexao) {}

  void copiarCliente(const SalesRow& cadastro, const QList<SalesRow>& comodatos) {
    gravarCliente(cadastro);
    for (const SalesRow& comodato : comodatos) gravarComodato(comodato);
  }

  // What was queued before a failure is written: those rows stay, as they
  // would have one by one.
  void gravar() { gravacao_.flush(); }

 private:
  // The keys of the tables' rows: the first row of the table's order for
  // each client (and loan), as a search of the whole table finds it. Both
  // tables are read in one request at the first row written; should that be
  // refused (a table missing), each is read on its own when its first row is
  // written, so that the rows before the failure are still written.
  void LerChaves(bool paraComodato) {
    if (!clientesLidos_ && !comodatosLidos_) {
      try {
        LerChavesDe(true, true);
        return;
      } catch (const db::Error& e) {
        if (interrompeAAcao(e)) throw;
      }
    }
    if (!paraComodato && !clientesLidos_) LerChavesDe(true, false);
    if (paraComodato && !comodatosLidos_) LerChavesDe(false, true);
  }

  void LerChavesDe(bool clientes, bool comodatos) {
    QStringList linhas = {
        "EXECUTE BLOCK RETURNS (tipo CHAR(1), id INTEGER, numerocli INTEGER, numlancamento "
        "INTEGER)",
        "AS BEGIN"};
    if (clientes) {
      linhas << "  tipo = 'C';"
             << "  numlancamento = NULL;"
             << "  FOR SELECT id, numerocli FROM " +
                    TabelaDoVendedor(kCadClientesEnt, estado_.codVendedor) +
                    " INTO :id, :numerocli DO SUSPEND;";
    }
    if (comodatos) {
      linhas << "  tipo = 'K';"
             << "  FOR SELECT id, numerocli, numlancamento FROM " +
                    TabelaDoVendedor(kCadClientesComod, estado_.codVendedor) +
                    " INTO :id, :numerocli, :numlancamento DO SUSPEND;";
    }
    linhas << "END";
    db::Query q(bancos_.lista.conexao);
    prepareStatement(q, linhas);
    q.open();
    for (; !q.eof(); q.next()) {
      // A key with an empty part is found by no search.
      if (q.field(2).isNull()) continue;
      const bool cliente = q.field(0).asText() == "C";
      if (!cliente && q.field(3).isNull()) continue;
      const QString chave =
          cliente ? q.field(2).asText() : q.field(2).asText() + ";" + q.field(3).asText();
      QHash<QString, int>& ids = cliente ? idsClientes_ : idsComodatos_;
      if (!ids.contains(chave)) ids.insert(chave, q.field(1).asInt());
    }
    q.close();
    clientesLidos_ = clientesLidos_ || clientes;
    comodatosLidos_ = comodatosLidos_ || comodatos;
  }

  void gravar(QHash<QString, int>& ids, QHash<QString, QPair<int, bool>>& gravadas,
              const QString& tabela, const QString& chave, const db::ColumnValue& numeroCli,
              const QList<db::ColumnValue>& valores) {
    const auto anterior = gravadas.constFind(chave);
    if (anterior != gravadas.constEnd()) {
      gravacao_.replace(anterior->first, anterior->second ? QList{numeroCli} + valores : valores);
      return;
    }
    LerChaves(&ids == &idsComodatos_);
    int lugar;
    bool incluida = false;
    if (const auto achada = ids.constFind(chave); achada != ids.constEnd()) {
      lugar = gravacao_.update(tabela, valores, {{"ID", *achada}});
    } else {
      lugar = gravacao_.insert(tabela, QList{numeroCli} + valores);
      incluida = true;
    }
    gravadas.insert(chave, {lugar, incluida});
  }

  void gravarCliente(const SalesRow& cadastro) {
    const int codCliente = cadastro.number("CodCliente");
    QList<db::ColumnValue> valores = Copiados(kCadClientesEnt, "CadClientes", cadastro);
    const QString fantasia = cadastro.text("Fantasia");
    for (db::ColumnValue& valor : valores) {
      if (valor.column == "nome" && !fantasia.trimmed().isEmpty()) valor.value = fantasia;
    }
    valores.append(Copiados(kCadClientesEnt, "CadClientesEnt", cadastro, "numerocli"));
    const QString tabela = TabelaDoVendedor(kCadClientesEnt, estado_.codVendedor);
    gravar(idsClientes_, clientes_, tabela, QString::number(codCliente), {"numerocli", codCliente},
           Ajustados(ajuste_, tabela, valores, "cliente " + QString::number(codCliente)));
  }

  // Every loan of the client has its own row, found again by its entry
  // number, so that a later generation updates the rows instead of adding
  // copies.
  void gravarComodato(const SalesRow& comodato) {
    const int codCliente = comodato.number("CodCliente");
    const int lancamento = comodato.number("NumLancamento");
    const QString tabela = TabelaDoVendedor(kCadClientesComod, estado_.codVendedor);
    gravar(
        idsComodatos_, comodatos_, tabela, QStringLiteral("%1;%2").arg(codCliente).arg(lancamento),
        {"numerocli", codCliente},
        Ajustados(ajuste_, tabela,
                  Copiados(kCadClientesComod, "CadClientesComodNuviTerra", comodato, "numerocli"),
                  QStringLiteral("cliente %1, comodato %2").arg(codCliente).arg(lancamento)));
  }

  const Bancos& bancos_;
  const EstadoTrabalho& estado_;
  ListTextFit& ajuste_;
  db::BatchWriter gravacao_;
  // Rows written in this step, by client (and loan): their place among the
  // writes, and whether that write inserts them.
  QHash<QString, QPair<int, bool>> clientes_;
  QHash<QString, QPair<int, bool>> comodatos_;
  // The rows the tables held when the step began, by client (and loan).
  bool clientesLidos_ = false;
  bool comodatosLidos_ = false;
  QHash<QString, int> idsClientes_;
  QHash<QString, int> idsComodatos_;
};

// A client whose data a column cannot take is left out and named; the other
// clients are still copied. Any other failure (a lost connection, a missing
// table) stops the copy as a whole.
void CopiarCliente(CopiaClientes& copia, int numeroCli, const SalesRow& cadastro,
                   const QList<SalesRow>& comodatos, QStringList& recusados) {
  try {
    copia.copiarCliente(cadastro, comodatos);
  } catch (const db::Error& erro) {
    if (erro.category() != db::ErrorCategory::ValueRefused) throw;
    qCWarning(lcAction).noquote() << "Dados do cliente" << numeroCli
                                  << "não copiados:" << erro.message();
    recusados << QStringLiteral("cliente %1: %2").arg(numeroCli).arg(erro.message());
  }
}

// Step 5: name, document and address of every client on the list, and the
// equipment the client holds on loan. Returns the clients left out.
QStringList CopiarClientes(const Bancos& bancos, const EstadoTrabalho& estado, ListTextFit& ajuste,
                           const QList<Lancamento>& lancamentos) {
  Passo passo(bancos);
  CopiaClientes copia(bancos, estado, ajuste);
  QStringList recusados;
  try {
    const QList<int> clientes = ClientesDosLancamentos(lancamentos);
    const QHash<int, SalesRow> cadastros = CadastrosDosClientes(bancos.vendas.conexao, clientes);
    const QHash<int, QList<SalesRow>> comodatos =
        ComodatosDosClientes(bancos.vendas.conexao, clientes);
    for (int numeroCli : clientes) {
      const auto cadastro = cadastros.constFind(numeroCli);
      if (cadastro == cadastros.constEnd()) continue;
      CopiarCliente(copia, numeroCli, *cadastro, comodatos.value(numeroCli), recusados);
    }
    copia.gravar();
  } catch (const std::exception& erro) {
    if (interrompeAAcao(erro)) throw;
    // The rows before the one that failed stay, as they did when each row
    // took effect on its own.
    try {
      copia.gravar();
      passo.concluir();
    } catch (const std::exception& segunda) {
      // The first failure is the one told.
      platform::logSwallowed(QStringLiteral("gravação dos clientes copiados antes da falha"),
                             segunda);
    }
    throw;
  }
  passo.concluir();
  return recusados;
}

// Step 6: the status row opened for this list is closed, or removed when the
// list has nothing for the date; one request, inside the step's
// transaction. With `clientes`, the same request reads the clients still to
// be served, as ClientesAServir does.
void FecharStatus(const Bancos& bancos, const EstadoTrabalho& estado, const QTime& horaInicio,
                  std::optional<QList<ItemCliente>>* clientes) {
  QStringList linhas = {
      "EXECUTE BLOCK (vendedor INTEGER = :Par0, saida DATE = :Par1, inicio TIME = :Par2,",
      "fim TIME = :Par3)"};
  if (clientes) linhas << RetornosClientesAServir(estado.codVendedor);
  linhas << "AS"
         << "BEGIN"
         << "  IF (EXISTS (SELECT 1 FROM " +
                TabelaDoVendedor(kListaLancamentos, estado.codVendedor) +
                " WHERE datasaida = :saida)) THEN"
         << "    UPDATE StatusLista SET HoraFim = :fim, ListaFinalizada = 'S'"
         << "    WHERE IdVendedor = :vendedor AND DataSaida = :saida AND HoraInicio = :inicio;"
         << "  ELSE"
         << "    DELETE FROM StatusLista"
         << "    WHERE IdVendedor = :vendedor AND DataSaida = :saida AND HoraInicio = :inicio;";
  if (clientes) linhas << LeituraClientesAServir(estado.codVendedor, "saida");
  linhas << "END";
  db::Query status(bancos.lista.conexao);
  prepareStatement(status, linhas, {estado.codVendedor, dispatchDateParameter(estado.dataSaida)});
  status.param(2).setDateTime(horaDoDia(horaInicio));
  status.param(3).setTime(platform::services().clock->timeOfDay());
  if (!clientes) {
    status.execute();
    return;
  }
  status.open();
  *clientes = ItensClientesAServir(status);
}

template <class Trabalho>
void EmUmPasso(const Bancos& bancos, Trabalho trabalho, Passo::Lados lados = Passo::ListaEVendas) {
  Passo passo(bancos, lados);
  trabalho();
  passo.concluir();
}

}  // namespace

AvisosDaLista GerarLista(const Bancos& bancos, const EstadoTrabalho& estado,
                         const QTime& horaInicio, std::optional<QList<ItemCliente>>* clientes) {
  ListTextFit ajuste;
  ajuste.readWidths(bancos.lista.conexao, tabelasCopiadas(estado));
  action_log::step("remoção dos lançamentos não liberados");
  EmUmPasso(
      bancos, [&] { RemoverNaoLiberados(bancos, estado); }, Passo::SoLista);
  // The sales side is only read, in read-committed transactions: one serves
  // every step that reads it, so that each does not cost a start and an end
  // of its own across the sales link; each step's transaction of the list
  // is its own.
  db::Transaction leituraDasVendas(bancos.vendas.conexao);
  action_log::step("vendas do vendedor");
  EmUmPasso(bancos, [&] { IncluirVendasDoVendedor(bancos, estado, ajuste); });
  QList<Lancamento> lancamentos;
  action_log::step("detalhes dos clientes");
  EmUmPasso(bancos, [&] { lancamentos = CopiarDetalhesClientes(bancos, estado, ajuste); });
  action_log::step("itens das vendas");
  EmUmPasso(bancos, [&] { IncluirItens(bancos, estado, ajuste, lancamentos); });

  AvisosDaLista avisos;
  if (estado.vendedorBras == "True") {
    leituraDasVendas.commit();
    avisos.textosAjustados = ajuste.adjustments();
    return avisos;
  }

  // The list itself is complete by now and is shown whatever happens here;
  // a failure is told beside it, since the drivers would otherwise get
  // clients without addresses unawares.
  try {
    action_log::step("dados dos clientes");
    const QStringList recusados = CopiarClientes(bancos, estado, ajuste, lancamentos);
    leituraDasVendas.commit();
    action_log::step("fechamento do status");
    EmUmPasso(
        bancos, [&] { FecharStatus(bancos, estado, horaInicio, clientes); }, Passo::SoLista);
    if (!recusados.isEmpty()) avisos.falhaDadosClientes = recusados.join(QLatin1Char('\r'));
  } catch (const std::exception& erro) {
    // A desk cut off from the list, or taken over, has no list to show.
    if (interrompeAAcao(erro)) throw;
    avisos.falhaDadosClientes = QString::fromUtf8(erro.what());
  }
  avisos.textosAjustados = ajuste.adjustments();
  return avisos;
}
