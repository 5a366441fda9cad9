#include "workflows/GerarLista.h"

#include "core/EstadoTrabalho.h"
#include "db/ModuloDados.h"
#include "db/ModuloDados_LEntr.h"
#include "platform/services.h"
#include "workflows/statements.h"

#include <QDateTime>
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

void copiarTexto(db::Query& destino, db::Query& origem, const QString& campo) {
  destino.field(campo).setText(origem.field(campo).asText());
}

void copiarTextos(db::Query& destino, db::Query& origem,
                  std::initializer_list<const char*> campos) {
  for (const char* campo : campos) copiarTexto(destino, origem, campo);
}

// Step 1: what is not yet released for the date goes, with its items; the
// rest of the salesperson's entries and items stay open for the searches.
void RemoverNaoLiberados() {
  db::Query& pendencias = MD_LEntr->QyPendenciasCli;
  prepareStatement(pendencias, {"DELETE", "FROM pendenciascli" + tableSuffix()});
  pendencias.execute();

  db::Query& lancamentos = MD_LEntr->QyListaLancamentos;
  db::Query& itens = MD_LEntr->QyListaItens;
  prepareStatement(lancamentos, {"SELECT * FROM ListaLancamentos" + tableSuffix(),
                                 "WHERE datasaida = :Par0 and liberado = :Par1"});
  lancamentos.param(0).setDateTime(dispatchDateParameter());
  lancamentos.param(1).setText("N");
  lancamentos.open();
  for (; !lancamentos.eof(); lancamentos.next()) {
    prepareStatement(itens,
                     {"DELETE", "FROM ListaItens" + tableSuffix(), "WHERE numerovenda = :Par0"});
    itens.param(0).setInt(lancamentos.field("NumeroVenda").asInt());
    itens.execute();
  }

  prepareStatement(lancamentos, {"DELETE FROM ListaLancamentos" + tableSuffix(),
                                 "WHERE datasaida = :Par0 and liberado = :Par1"});
  lancamentos.param(0).setDateTime(dispatchDateParameter());
  lancamentos.param(1).setText("N");
  lancamentos.execute();

  prepareStatement(lancamentos,
                   {"SELECT * FROM ListaLancamentos" + tableSuffix(), "order by numerovenda"});
  lancamentos.open();
  prepareStatement(itens, {"SELECT * FROM ListaItens" + tableSuffix(), "order by numerovenda"});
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

bool VendaDoVendedor(int numeroVenda, const QString& nomeVendedor) {
  db::Query& vendasVendedor = MD->Query2;
  prepareStatement(vendasVendedor, {"SELECT NumeroVenda,Vendedor,Contato FROM vendasvendedor",
                                    "WHERE", "numerovenda = :Par0 and", "vendedor    = :Par1"});
  vendasVendedor.param(0).setInt(numeroVenda);
  vendasVendedor.param(1).setText(nomeVendedor);
  vendasVendedor.open();
  return !vendasVendedor.eof();
}

void IncluirLancamento(db::Query& venda) {
  db::Query& lancamentos = MD_LEntr->QyListaLancamentos;
  lancamentos.insert();
  copiarTextos(lancamentos, venda, {"NumeroCli", "NumeroVenda", "DataEmissao", "DataSaida"});
  lancamentos.field("Liberado").setText("N");
  lancamentos.post();
}

void FecharConsultasVendas() {
  MD->Query1.close();
  MD->Query2.close();
  MD->Query3.close();
  MD->Query4.close();
}

// Step 2: one entry per sale of the date whose salesperson row carries the
// salesperson's name. An existing entry is never refreshed.
void IncluirVendasDoVendedor() {
  db::Query& vendas = MD->Query1;
  prepareStatement(vendas, {"SELECT NumeroCli,NumeroVenda,Nome,DataEmissao,DataSaida,Situacao from "
                            "vendas where datasaida = :Par0"});
  vendas.param(0).setDateTime(dispatchDateParameter());
  vendas.open();

  const QString nomeVendedor = NomeDoVendedor();
  for (; !vendas.eof(); vendas.next()) {
    const int numeroVenda = vendas.field("NumeroVenda").asInt();
    if (!VendaDoVendedor(numeroVenda, nomeVendedor)) continue;
    if (MD_LEntr->QyListaLancamentos.locate("NumeroVenda", {numeroVenda})) continue;
    IncluirLancamento(vendas);
  }
  FecharConsultasVendas();
}

void AbrirLancamentos() {
  db::Query& lancamentos = MD_LEntr->QyListaLancamentos;
  prepareStatement(lancamentos,
                   {"SELECT * FROM ListaLancamentos" + tableSuffix(), "order by numerovenda"});
  lancamentos.open();
}

// Step 3: contact, notes and payment method from the client details, read
// once and searched per entry.
void CopiarDetalhesClientes() {
  db::Query& detalhes = MD->Query1;
  prepareStatement(
      detalhes, {"SELECT CodCliente,Contato,Observacoes,FormaPagto FROM CadClientesDetNuviTerra"});
  detalhes.open();

  db::Query& lancamentos = MD_LEntr->QyListaLancamentos;
  prepareStatement(lancamentos,
                   {"DELETE FROM ListaLancamentos" + tableSuffix() + " where datasaida is null"});
  lancamentos.execute();
  AbrirLancamentos();

  for (; !lancamentos.eof(); lancamentos.next()) {
    if (!detalhes.locate("CodCliente", {lancamentos.field("NumeroCli").asInt()})) continue;
    const QString contato = detalhes.field("Contato").asText();
    const QString observacoes = detalhes.field("Observacoes").asText();
    const QString formaPagto = detalhes.field("FormaPagto").asText();
    if (contato.isEmpty() && observacoes.isEmpty() && formaPagto.isEmpty()) continue;
    lancamentos.edit();
    lancamentos.field("Contato").setText(contato);
    lancamentos.field("Observacoes").setText(observacoes.left(kLarguraObservacoes));
    lancamentos.field("FormaPagto").setText(formaPagto);
    lancamentos.post();
  }
  detalhes.close();
}

bool ItemExibido(db::Query& item) {
  db::Query& ajuste = MD->Query2;
  prepareStatement(ajuste, {"SELECT * FROM CadProdutosSomaEnt", "WHERE", "CodGrupo   = :Par0 and",
                            "CodProduto = :Par1"});
  ajuste.param(0).setText(item.field("CodGrupo").asText());
  ajuste.param(1).setText(item.field("CodProduto").asText());
  ajuste.open();
  return ajuste.eof() || ajuste.field("ExibirNoApp").asText() == "S";
}

QString DescricaoDoItem(const QString& descricao) {
  if (MD_LEntr->QyListaItens.field("Descricao").size() == kLarguraDescricaoProjetada)
    return descricao.left(kLarguraDescricaoProjetada);
  return descricao;
}

void IncluirItem(db::Query& item) {
  db::Query& itens = MD_LEntr->QyListaItens;
  itens.insert();
  copiarTextos(itens, item, {"NumeroVenda", "NumeroLanc", "Emissao", "CodGrupo", "CodProduto"});
  itens.field("Descricao").setText(DescricaoDoItem(item.field("Descricao").asText()));
  copiarTextos(itens, item, {"Quantidade", "ValorUnitItem", "ValorTotalItem"});
  itens.post();
}

void IncluirItensDaVenda(int numeroVenda) {
  db::Query& itensVenda = MD->Query1;
  prepareStatement(itensVenda,
                   {"SELECT NumeroVenda,NumeroLanc,Emissao,CodGrupo,CodProduto,Descricao,"
                    "Quantidade,ValorUnitItem,ValorTotalItem FROM vendasitens",
                    "WHERE", "numerovenda = :Par0", "order by numerolanc"});
  itensVenda.param(0).setInt(numeroVenda);
  itensVenda.open();
  for (; !itensVenda.eof(); itensVenda.next()) {
    if (!ItemExibido(itensVenda)) continue;
    const QVariantList chave = {itensVenda.field("NumeroVenda").asInt(),
                                itensVenda.field("NumeroLanc").asInt()};
    if (MD_LEntr->QyListaItens.locate("NumeroVenda;NumeroLanc", chave)) continue;
    IncluirItem(itensVenda);
  }
}

// Step 4: the item lines of every entry, released or not; a line already on
// the list is left as it is.
void IncluirItens() {
  db::Query& lancamentos = MD_LEntr->QyListaLancamentos;
  AbrirLancamentos();
  for (; !lancamentos.eof(); lancamentos.next())
    IncluirItensDaVenda(lancamentos.field("NumeroVenda").asInt());
  FecharConsultasVendas();
}

// The row `destino` found is edited; without one, a new row for the client
// is inserted.
void EditarOuIncluir(db::Query& destino, int codCliente) {
  destino.open();
  if (!destino.eof()) {
    destino.edit();
  } else {
    destino.insert();
    destino.field("NumeroCli").setInt(codCliente);
  }
}

void GravarCliente(db::Query& endereco, db::Query& cliente) {
  const int codCliente = cliente.field("CodCliente").asInt();
  db::Query& destino = MD_LEntr->QyCadClientes;
  prepareStatement(destino,
                   {"SELECT * FROM CadClientesEnt" + tableSuffix(), "WHERE", "NumeroCli = :Par0"});
  destino.param(0).setInt(codCliente);
  EditarOuIncluir(destino, codCliente);

  const QString fantasia = cliente.field("Fantasia").asText();
  destino.field("Nome").setText(fantasia.trimmed().isEmpty() ? cliente.field("Nome").asText()
                                                             : fantasia);
  copiarTexto(destino, cliente, "CPF_CNPJ");
  copiarTextos(destino, endereco,
               {"UF", "CEP", "Endereco", "Numero", "Complemento", "Bairro", "Cidade", "DDD1",
                "Fone1", "DDD2", "Fone2"});
  destino.post();
}

// Every loan of the client has its own row, found again by its entry number,
// so that a later generation updates the rows instead of adding copies.
void GravarComodato(db::Query& comodato) {
  const int codCliente = comodato.field("CodCliente").asInt();
  db::Query& destino = MD_LEntr->QyCadClientesComod;
  prepareStatement(destino, {"SELECT * FROM CadClientesComod" + tableSuffix(), "WHERE",
                             "NumeroCli = :Par0 and", "NumLancamento = :Par1"});
  destino.param(0).setInt(codCliente);
  destino.param(1).setInt(comodato.field("NumLancamento").asInt());
  EditarOuIncluir(destino, codCliente);
  copiarTextos(destino, comodato, {"NumLancamento", "Quantidade", "Produto", "Marca", "Voltagem"});
  destino.post();
}

void CopiarComodatos(int numeroCli) {
  db::Query& comodatos = MD->Query3;
  prepareStatement(comodatos,
                   {"SELECT * FROM CadClientesComodNuviTerra ", "WHERE", "CodCliente = :Par0"});
  comodatos.param(0).setInt(numeroCli);
  comodatos.open();
  for (; !comodatos.eof(); comodatos.next()) GravarComodato(comodatos);
}

void CopiarCliente(int numeroCli) {
  db::Query& endereco = MD->QyCadClientesEnt;
  prepareStatement(endereco, {"SELECT * FROM CadClientesEnt", "WHERE", "CodCliente = :Par0"});
  endereco.param(0).setInt(numeroCli);
  endereco.open();
  if (endereco.eof()) return;

  db::Query& cliente = MD->QyCadClientes;
  prepareStatement(cliente, {"SELECT * FROM CadClientes", "WHERE", "CodCliente = :Par0"});
  cliente.param(0).setInt(numeroCli);
  cliente.open();

  GravarCliente(endereco, cliente);
  CopiarComodatos(numeroCli);
}

void FecharConsultasClientes() {
  MD->QyCadClientes.close();
  MD->QyCadClientesEnt.close();
  MD_LEntr->QyListaLancamentos.close();
  MD_LEntr->QyListaItens.close();
  MD_LEntr->QyCadClientes.close();
  MD_LEntr->QyCadClientesComod.close();
  MD->Query1.close();
  MD->Query2.close();
  MD->Query3.close();
  MD->Query1.clearSql();
  MD->Query2.clearSql();
  MD->Query3.clearSql();
}

// Step 6: name, document and address of every client on the list, and the
// equipment the client holds on loan.
void CopiarClientes() {
  db::Query& lancamentos = MD_LEntr->QyListaLancamentos;
  for (lancamentos.first(); !lancamentos.eof(); lancamentos.next())
    CopiarCliente(lancamentos.field("NumeroCli").asInt());
  FecharConsultasClientes();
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
  prepareStatement(lancamentos, {"SELECT * FROM ListaLancamentos" + tableSuffix(), "WHERE",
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

}  // namespace

AvisosDaLista GerarLista() {
  RemoverNaoLiberados();
  IncluirVendasDoVendedor();
  CopiarDetalhesClientes();
  IncluirItens();

  AvisosDaLista avisos;
  if (VendedorBrasAtual == "True") return avisos;

  // The list itself is complete by now and is shown whatever happens here;
  // a failure is told beside it, since the drivers would otherwise get
  // clients without addresses unawares.
  try {
    CopiarClientes();
    FecharStatus();
  } catch (const std::exception& erro) {
    FecharConsultasClientes();
    avisos.falhaDadosClientes = QString::fromUtf8(erro.what());
  }
  return avisos;
}
