#include "workflows/GerarLista.h"

#include "core/EstadoTrabalho.h"
#include "db/ModuloDados.h"
#include "db/ModuloDados_LEntr.h"
#include "firebird_access/batch_writer.h"
#include "firebird_access/error.h"
#include "firebird_access/transaction.h"
#include "platform/log.h"
#include "platform/services.h"
#include "workflows/list_text_fit.h"
#include "workflows/statements.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QVariantList>
#include <exception>

namespace {

// The list-items query declares its description this wide, narrower than the
// column; a description is cut to fit only while that declaration stands.
constexpr int kLarguraDescricaoProjetada = 54;
constexpr int kLarguraObservacoes = 240;

// A time of day held as a date-time whose date part is zero.
QDateTime horaInicio() {
  return QDateTime(QDate(1899, 12, 30), HoraInicioLista);
}

QVariant texto(db::Query& origem, const QString& campo) {
  return origem.field(campo).asText();
}

QList<db::ColumnValue> textos(db::Query& origem, std::initializer_list<const char*> campos) {
  QList<db::ColumnValue> valores;
  for (const char* campo : campos) valores.append({campo, texto(origem, campo)});
  return valores;
}

// The list tables whose columns receive copied texts.
QStringList tabelasCopiadas() {
  return {TabelaDoVendedor(kListaLancamentos), TabelaDoVendedor(kListaItens),
          TabelaDoVendedor(kCadClientesEnt), TabelaDoVendedor(kCadClientesComod)};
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

// Every step is one transaction on each connection: the list's rows of a
// step are written together or not at all, and its statements cost no
// transaction of their own. A step that fails leaves what the steps before
// it wrote.
class Passo {
 public:
  Passo() : lista_(MD_LEntr->ZConnection1), vendas_(MD->ZConnection1) {}
  void concluir() {
    vendas_.commit();
    lista_.commit();
  }

 private:
  db::Transaction lista_;
  db::Transaction vendas_;
};

// Step 1: what is not yet released for the date goes, with its items; the
// rest of the salesperson's entries and items stay open for the searches.
void RemoverNaoLiberados() {
  db::Query& pendencias = MD_LEntr->QyPendenciasCli;
  prepareStatement(pendencias, {"DELETE", "FROM " + TabelaDoVendedor(kPendenciasCli)});
  pendencias.execute();

  db::Query& lancamentos = MD_LEntr->QyListaLancamentos;
  db::Query& itens = MD_LEntr->QyListaItens;
  // The items of every entry about to go, in one request instead of one
  // per entry.
  const QString lancamentosTabela = TabelaDoVendedor(kListaLancamentos);
  prepareStatement(
      itens,
      {"EXECUTE BLOCK (", "data TYPE OF COLUMN " + lancamentosTabela + ".datasaida = :Par0,",
       "liberado TYPE OF COLUMN " + lancamentosTabela + ".liberado = :Par1)",
       "AS DECLARE numerovenda INTEGER; BEGIN", "FOR SELECT numerovenda FROM " + lancamentosTabela,
       "WHERE datasaida = :data and liberado = :liberado INTO :numerovenda DO",
       "DELETE FROM " + TabelaDoVendedor(kListaItens) + " WHERE numerovenda = :numerovenda;",
       "END"});
  itens.param(0).setDateTime(dispatchDateParameter());
  itens.param(1).setText("N");
  itens.execute();

  prepareStatement(lancamentos, {"DELETE FROM " + TabelaDoVendedor(kListaLancamentos),
                                 "WHERE datasaida = :Par0 and liberado = :Par1"});
  lancamentos.param(0).setDateTime(dispatchDateParameter());
  lancamentos.param(1).setText("N");
  lancamentos.execute();

  prepareStatement(lancamentos, {"SELECT * FROM " + TabelaDoVendedor(kListaLancamentos),
                                 "order by numerovenda"});
  lancamentos.open();
  prepareStatement(itens,
                   {"SELECT * FROM " + TabelaDoVendedor(kListaItens), "order by numerovenda"});
  itens.open();
}

QString NomeDoVendedor() {
  db::Query& vendedor = MD->Query4;
  prepareStatement(vendedor,
                   {"SELECT * FROM cadvendedoresnuviterra", "WHERE", "codvendedor = :Par0"});
  vendedor.param(0).setInt(CodVendedorAtual);
  vendedor.open();
  if (vendedor.eof()) return QString();
  return vendedor.field("Vendedor").asText();
}

// The sales of the date whose salesperson row carries the name: the same
// equality on the name as a query per sale, in one request.
QSet<int> VendasDoVendedor(const QString& nomeVendedor) {
  db::Query& vendasVendedor = MD->Query2;
  prepareStatement(vendasVendedor, {"SELECT vv.NumeroVenda FROM vendasvendedor vv",
                                    "JOIN vendas v ON v.numerovenda = vv.numerovenda", "WHERE",
                                    "v.datasaida = :Par0 and", "vv.vendedor  = :Par1"});
  vendasVendedor.param(0).setDateTime(dispatchDateParameter());
  vendasVendedor.param(1).setText(nomeVendedor);
  vendasVendedor.open();
  QSet<int> numeros;
  for (; !vendasVendedor.eof(); vendasVendedor.next())
    numeros.insert(vendasVendedor.field("NumeroVenda").asInt());
  return numeros;
}

void IncluirLancamento(ListTextFit& ajuste, db::BatchWriter& gravacao, db::Query& venda) {
  QList<db::ColumnValue> valores =
      textos(venda, {"NumeroCli", "NumeroVenda", "DataEmissao", "DataSaida"});
  valores.append(db::ColumnValue{"Liberado", "N"});
  const QString tabela = TabelaDoVendedor(kListaLancamentos);
  gravacao.insert(
      tabela, Ajustados(ajuste, tabela, valores, "venda " + venda.field("NumeroVenda").asText()));
}

void FecharConsultasVendas() {
  MD->Query1.close();
  MD->Query2.close();
  MD->Query3.close();
  MD->Query4.close();
}

// Step 2: one entry per sale of the date whose salesperson row carries the
// salesperson's name. An existing entry is never refreshed.
void IncluirVendasDoVendedor(ListTextFit& ajuste) {
  db::Query& vendas = MD->Query1;
  prepareStatement(vendas, {"SELECT NumeroCli,NumeroVenda,Nome,DataEmissao,DataSaida,Situacao from "
                            "vendas where datasaida = :Par0"});
  vendas.param(0).setDateTime(dispatchDateParameter());
  vendas.open();

  const QSet<int> doVendedor = VendasDoVendedor(NomeDoVendedor());
  db::BatchWriter gravacao(MD_LEntr->ZConnection1);
  QSet<int> incluidas;
  for (; !vendas.eof(); vendas.next()) {
    const int numeroVenda = vendas.field("NumeroVenda").asInt();
    if (!doVendedor.contains(numeroVenda)) continue;
    if (MD_LEntr->QyListaLancamentos.locate("NumeroVenda", {numeroVenda})) continue;
    if (incluidas.contains(numeroVenda)) continue;
    incluidas.insert(numeroVenda);
    IncluirLancamento(ajuste, gravacao, vendas);
  }
  gravacao.flush();
  FecharConsultasVendas();
}

void AbrirLancamentos() {
  db::Query& lancamentos = MD_LEntr->QyListaLancamentos;
  prepareStatement(lancamentos, {"SELECT * FROM " + TabelaDoVendedor(kListaLancamentos),
                                 "order by numerovenda"});
  lancamentos.open();
}

// Step 3: contact, notes and payment method from the client details, read
// once and searched per entry.
void CopiarDetalhesClientes(ListTextFit& ajuste) {
  db::Query& detalhes = MD->Query1;
  prepareStatement(
      detalhes, {"SELECT CodCliente,Contato,Observacoes,FormaPagto FROM CadClientesDetNuviTerra"});
  detalhes.open();

  db::Query& lancamentos = MD_LEntr->QyListaLancamentos;
  prepareStatement(lancamentos, {"DELETE FROM " + TabelaDoVendedor(kListaLancamentos) +
                                 " where datasaida is null"});
  lancamentos.execute();
  AbrirLancamentos();

  db::BatchWriter gravacao(MD_LEntr->ZConnection1);
  for (; !lancamentos.eof(); lancamentos.next()) {
    if (!detalhes.locate("CodCliente", {lancamentos.field("NumeroCli").asInt()})) continue;
    const QString contato = detalhes.field("Contato").asText();
    const QString observacoes = detalhes.field("Observacoes").asText();
    const QString formaPagto = detalhes.field("FormaPagto").asText();
    if (contato.isEmpty() && observacoes.isEmpty() && formaPagto.isEmpty()) continue;
    const QString tabela = TabelaDoVendedor(kListaLancamentos);
    const QString onde = "cliente " + lancamentos.field("NumeroCli").asText() + " (venda " +
                         lancamentos.field("NumeroVenda").asText() + ")";
    gravacao.update(tabela,
                    Ajustados(ajuste, tabela,
                              {{"Contato", contato},
                               {"Observacoes", observacoes.left(kLarguraObservacoes)},
                               {"FormaPagto", formaPagto}},
                              onde),
                    {{"ID", lancamentos.field("ID").asInt()}});
  }
  gravacao.flush();
  detalhes.close();
}

QString SemBrancosFinais(QString texto) {
  while (texto.endsWith(QLatin1Char(' '))) texto.chop(1);
  return texto;
}

using ChaveDeProduto = QPair<QString, QString>;

// The product settings, read whole once: by group and product, as the
// server compares texts (trailing blanks aside), the display flag of the
// first row.
QHash<ChaveDeProduto, QString> AjustesDosProdutos() {
  db::Query& ajustes = MD->Query2;
  prepareStatement(ajustes, {"SELECT CodGrupo, CodProduto, ExibirNoApp FROM CadProdutosSomaEnt"});
  ajustes.open();
  QHash<ChaveDeProduto, QString> exibir;
  for (; !ajustes.eof(); ajustes.next()) {
    const ChaveDeProduto chave{SemBrancosFinais(ajustes.field("CodGrupo").asText()),
                               SemBrancosFinais(ajustes.field("CodProduto").asText())};
    if (!exibir.contains(chave)) exibir.insert(chave, ajustes.field("ExibirNoApp").asText());
  }
  return exibir;
}

// A line is shown when its product has no settings row or one that says so.
bool ItemExibido(const QHash<ChaveDeProduto, QString>& ajustes, db::Query& item) {
  const auto ajuste = ajustes.constFind({SemBrancosFinais(item.field("CodGrupo").asText()),
                                         SemBrancosFinais(item.field("CodProduto").asText())});
  return ajuste == ajustes.constEnd() || *ajuste == "S";
}

QString DescricaoDoItem(const QString& descricao) {
  if (MD_LEntr->QyListaItens.field("Descricao").size() == kLarguraDescricaoProjetada)
    return descricao.left(kLarguraDescricaoProjetada);
  return descricao;
}

void IncluirItem(ListTextFit& ajuste, db::BatchWriter& gravacao, db::Query& item) {
  QList<db::ColumnValue> valores =
      textos(item, {"NumeroVenda", "NumeroLanc", "Emissao", "CodGrupo", "CodProduto"});
  valores.append(db::ColumnValue{"Descricao", DescricaoDoItem(item.field("Descricao").asText())});
  valores.append(textos(item, {"Quantidade", "ValorUnitItem", "ValorTotalItem"}));
  const QString tabela = TabelaDoVendedor(kListaItens);
  gravacao.insert(tabela, Ajustados(ajuste, tabela, valores,
                                    "venda " + item.field("NumeroVenda").asText() + ", item " +
                                        item.field("NumeroLanc").asText()));
}

using ParDeItem = QPair<int, int>;

void IncluirItensDaVenda(ListTextFit& ajuste, const QHash<ChaveDeProduto, QString>& ajustes,
                         db::BatchWriter& gravacao, QSet<ParDeItem>& incluidos, int numeroVenda) {
  db::Query& itensVenda = MD->Query1;
  prepareStatement(itensVenda,
                   {"SELECT NumeroVenda,NumeroLanc,Emissao,CodGrupo,CodProduto,Descricao,"
                    "Quantidade,ValorUnitItem,ValorTotalItem FROM vendasitens",
                    "WHERE", "numerovenda = :Par0", "order by numerolanc"});
  itensVenda.param(0).setInt(numeroVenda);
  itensVenda.open();
  for (; !itensVenda.eof(); itensVenda.next()) {
    if (!ItemExibido(ajustes, itensVenda)) continue;
    const ParDeItem par{itensVenda.field("NumeroVenda").asInt(),
                        itensVenda.field("NumeroLanc").asInt()};
    if (MD_LEntr->QyListaItens.locate("NumeroVenda;NumeroLanc", {par.first, par.second})) continue;
    if (incluidos.contains(par)) continue;
    incluidos.insert(par);
    IncluirItem(ajuste, gravacao, itensVenda);
  }
}

// Step 4: the item lines of every entry, released or not; a line already on
// the list is left as it is.
void IncluirItens(ListTextFit& ajuste) {
  db::Query& lancamentos = MD_LEntr->QyListaLancamentos;
  const QHash<ChaveDeProduto, QString> ajustes = AjustesDosProdutos();
  AbrirLancamentos();
  db::BatchWriter gravacao(MD_LEntr->ZConnection1);
  QSet<ParDeItem> incluidos;
  for (; !lancamentos.eof(); lancamentos.next())
    IncluirItensDaVenda(ajuste, ajustes, gravacao, incluidos,
                        lancamentos.field("NumeroVenda").asInt());
  gravacao.flush();
  FecharConsultasVendas();
}

// The client and loan rows the salesperson's tables hold are read whole
// once and searched in memory. A row found is updated, by its key; a missing
// one is inserted. A row written earlier in the step is written again with
// the new values, as editing it anew would.
class CopiaClientes {
 public:
  explicit CopiaClientes(ListTextFit& ajuste) : ajuste_(ajuste), gravacao_(MD_LEntr->ZConnection1) {
    MD_LEntr->QyCadClientes.close();
    MD_LEntr->QyCadClientesComod.close();
  }

  void copiarCliente(int numeroCli) {
    db::Query& endereco = MD->QyCadClientesEnt;
    prepareStatement(endereco, {"SELECT * FROM CadClientesEnt", "WHERE", "CodCliente = :Par0"});
    endereco.param(0).setInt(numeroCli);
    endereco.open();
    if (endereco.eof()) return;

    db::Query& cliente = MD->QyCadClientes;
    prepareStatement(cliente, {"SELECT * FROM CadClientes", "WHERE", "CodCliente = :Par0"});
    cliente.param(0).setInt(numeroCli);
    cliente.open();

    gravarCliente(endereco, cliente);
    copiarComodatos(numeroCli);
  }

  // What was queued before a failure is written: those rows stay, as they
  // would have one by one.
  void gravar() { gravacao_.flush(); }

 private:
  // Read when first needed, where a query per row would first have read it,
  // so that a table that cannot be read fails at the same row.
  static void AbrirInteira(db::Query& consulta, const QString& tabela) {
    if (consulta.isOpen()) return;
    prepareStatement(consulta, {"SELECT * FROM " + tabela});
    consulta.open();
  }

  void gravar(db::Query& destino, QHash<QString, QPair<int, bool>>& gravadas, const QString& tabela,
              const QString& chave, const QVariantList& valoresChave,
              const db::ColumnValue& numeroCli, const QList<db::ColumnValue>& valores) {
    const auto anterior = gravadas.constFind(chave);
    if (anterior != gravadas.constEnd()) {
      gravacao_.replace(anterior->first, anterior->second ? QList{numeroCli} + valores : valores);
      return;
    }
    AbrirInteira(destino, tabela);
    int lugar;
    bool incluida = false;
    if (destino.locate(chaveDaBusca(tabela), valoresChave)) {
      lugar = gravacao_.update(tabela, valores, {{"ID", destino.field("ID").asInt()}});
    } else {
      lugar = gravacao_.insert(tabela, QList{numeroCli} + valores);
      incluida = true;
    }
    gravadas.insert(chave, {lugar, incluida});
  }

  void gravarCliente(db::Query& endereco, db::Query& cliente) {
    const int codCliente = cliente.field("CodCliente").asInt();
    const QString fantasia = cliente.field("Fantasia").asText();
    QList<db::ColumnValue> valores = {
        {"Nome", fantasia.trimmed().isEmpty() ? cliente.field("Nome").asText() : fantasia},
        {"CPF_CNPJ", texto(cliente, "CPF_CNPJ")}};
    valores.append(textos(endereco, {"UF", "CEP", "Endereco", "Numero", "Complemento", "Bairro",
                                     "Cidade", "DDD1", "Fone1", "DDD2", "Fone2"}));
    const QString tabela = TabelaDoVendedor(kCadClientesEnt);
    gravar(MD_LEntr->QyCadClientes, clientes_, tabela, QString::number(codCliente), {codCliente},
           {"NumeroCli", codCliente},
           Ajustados(ajuste_, tabela, valores, "cliente " + QString::number(codCliente)));
  }

  // Every loan of the client has its own row, found again by its entry
  // number, so that a later generation updates the rows instead of adding
  // copies.
  void gravarComodato(db::Query& comodato) {
    const int codCliente = comodato.field("CodCliente").asInt();
    const int lancamento = comodato.field("NumLancamento").asInt();
    const QString tabela = TabelaDoVendedor(kCadClientesComod);
    gravar(
        MD_LEntr->QyCadClientesComod, comodatos_, tabela,
        QStringLiteral("%1;%2").arg(codCliente).arg(lancamento), {codCliente, lancamento},
        {"NumeroCli", codCliente},
        Ajustados(ajuste_, tabela,
                  textos(comodato, {"NumLancamento", "Quantidade", "Produto", "Marca", "Voltagem"}),
                  QStringLiteral("cliente %1, comodato %2").arg(codCliente).arg(lancamento)));
  }

  void copiarComodatos(int numeroCli) {
    db::Query& comodatos = MD->Query3;
    prepareStatement(comodatos,
                     {"SELECT * FROM CadClientesComodNuviTerra ", "WHERE", "CodCliente = :Par0"});
    comodatos.param(0).setInt(numeroCli);
    comodatos.open();
    for (; !comodatos.eof(); comodatos.next()) gravarComodato(comodatos);
  }

  static QString chaveDaBusca(const QString& tabela) {
    return tabela.startsWith(kCadClientesComod) ? "NumeroCli;NumLancamento" : "NumeroCli";
  }

  ListTextFit& ajuste_;
  db::BatchWriter gravacao_;
  // Rows written in this step, by client (and loan): their place among the
  // writes, and whether that write inserts them.
  QHash<QString, QPair<int, bool>> clientes_;
  QHash<QString, QPair<int, bool>> comodatos_;
};

void FecharConsultasClientes() {
  MD->QyCadClientes.close();
  MD->QyCadClientesEnt.close();
  MD_LEntr->QyListaLancamentos.close();
  MD_LEntr->QyListaItens.close();
  MD_LEntr->QyCadClientes.close();
  MD_LEntr->QyCadClientesComod.close();
  // Emptying closes them too.
  MD->Query1.clearSql();
  MD->Query2.clearSql();
  MD->Query3.clearSql();
}

// A client whose data the server refuses to pass (a character that cannot
// travel in the connection's character set) or that a column cannot take is
// left out and named; the other clients are still copied. Any other failure
// (a lost connection, a missing table) stops the copy as a whole.
void CopiarCliente(CopiaClientes& copia, int numeroCli, QStringList& recusados) {
  try {
    copia.copiarCliente(numeroCli);
  } catch (const db::Error& erro) {
    if (erro.category() != db::ErrorCategory::ValueRefused) throw;
    qCWarning(lcAction).noquote() << "Dados do cliente" << numeroCli
                                  << "não copiados:" << erro.message();
    recusados << QStringLiteral("cliente %1: %2").arg(numeroCli).arg(erro.message());
  }
}

// Step 6: name, document and address of every client on the list, and the
// equipment the client holds on loan. Returns the clients left out.
QStringList CopiarClientes(ListTextFit& ajuste) {
  Passo passo;
  CopiaClientes copia(ajuste);
  QStringList recusados;
  db::Query& lancamentos = MD_LEntr->QyListaLancamentos;
  try {
    for (lancamentos.first(); !lancamentos.eof(); lancamentos.next())
      CopiarCliente(copia, lancamentos.field("NumeroCli").asInt(), recusados);
    copia.gravar();
  } catch (const std::exception&) {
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
  FecharConsultasClientes();
  return recusados;
}

void PrepararStatus(db::Query& status, const QString& comando) {
  prepareStatement(status, {comando + " FROM StatusLista", "WHERE", "IdVendedor = :Par0 and",
                            "DataSaida  = :Par1 and", "HoraInicio = :Par2"});
  status.param(0).setInt(CodVendedorAtual);
  status.param(1).setDateTime(dispatchDateParameter());
  status.param(2).setDateTime(horaInicio());
}

bool HaLancamentosDaData() {
  db::Query& lancamentos = MD_LEntr->QyListaLancamentos;
  prepareStatement(lancamentos, {"SELECT * FROM " + TabelaDoVendedor(kListaLancamentos), "WHERE",
                                 "datasaida = :Par0"});
  lancamentos.param(0).setDateTime(dispatchDateParameter());
  lancamentos.open();
  return !lancamentos.eof();
}

// Step 7: the status row opened for this list is closed, or removed when the
// list has nothing for the date.
void FecharStatus() {
  db::Query& status = MD_LEntr->QyStatusLista;
  PrepararStatus(status, "SELECT *");
  status.open();
  if (!status.eof()) {
    if (HaLancamentosDaData()) {
      status.edit();
      status.field("HoraFim").setTime(platform::services().clock->timeOfDay());
      status.field("ListaFinalizada").setText("S");
      status.post();
    } else {
      PrepararStatus(status, "DELETE");
      status.execute();
    }
  }
  status.close();
}

template <class Trabalho>
void EmUmPasso(Trabalho trabalho) {
  Passo passo;
  trabalho();
  passo.concluir();
}

}  // namespace

AvisosDaLista GerarLista() {
  ListTextFit ajuste;
  ajuste.readWidths(MD_LEntr->ZConnection1, tabelasCopiadas());
  EmUmPasso(RemoverNaoLiberados);
  EmUmPasso([&] { IncluirVendasDoVendedor(ajuste); });
  EmUmPasso([&] { CopiarDetalhesClientes(ajuste); });
  EmUmPasso([&] { IncluirItens(ajuste); });

  AvisosDaLista avisos;
  if (VendedorBrasAtual == "True") {
    avisos.textosAjustados = ajuste.adjustments();
    return avisos;
  }

  // The list itself is complete by now and is shown whatever happens here;
  // a failure is told beside it, since the drivers would otherwise get
  // clients without addresses unawares.
  try {
    const QStringList recusados = CopiarClientes(ajuste);
    EmUmPasso(FecharStatus);
    if (!recusados.isEmpty()) avisos.falhaDadosClientes = recusados.join(QLatin1Char('\r'));
  } catch (const std::exception& erro) {
    FecharConsultasClientes();
    avisos.falhaDadosClientes = QString::fromUtf8(erro.what());
  }
  avisos.textosAjustados = ajuste.adjustments();
  return avisos;
}
