#include "workflows/CarregamentoCompleto.h"

#include "core/EstadoTrabalho.h"
#include "db/ModuloDados.h"
#include "db/ModuloDados_LEntr.h"
#include "workflows/statements.h"

#include <QLocale>
#include <QString>
#include <QStringList>

namespace {

void AbrirLancamentos() {
  prepareStatement(MD_LEntr->QyGeral,
                   {"SELECT * FROM ListaLancamentos" + tableSuffix(), "ORDER BY NumeroVenda"});
  MD_LEntr->QyGeral.open();
}

void AbrirPendencias() {
  prepareStatement(MD_LEntr->QyPendenciasCli, {"SELECT * FROM PendenciasCli" + tableSuffix()});
  MD_LEntr->QyPendenciasCli.open();
}

void AbrirTitulosPendentes(int numeroCli) {
  db::Query& titulos = MD->Query3;
  prepareStatement(
      titulos,
      {"SELECT", "  NumeroVenda,", "  NumeroCli,", "  Emissao,", "  NumeroFat,", "  VencimentoFat,",
       "  ValorFat,", "  ValorPagto,", "  Pago,", "  Historico",
       "FROM SP_TITULOS_PENDENTES_CLIENTE(:NumeroCli)", "ORDER BY VencimentoFat, NumeroVenda"});
  titulos.param("NumeroCli").setInt(numeroCli);
  titulos.open();
}

double QuantidadeItens(int numeroVenda) {
  db::Query& soma = MD->Query1;
  prepareStatement(soma, {"SELECT COALESCE(SUM(Quantidade),0) AS QtdeItens", "FROM VendasItens",
                          "WHERE NumeroVenda = :NV"});
  soma.param("NV").setInt(numeroVenda);
  soma.open();
  return soma.field("QtdeItens").asDouble();
}

// The amounts are rounded by formatting them as "0.00" and letting the float
// column read the text back. The text is formatted in the locale the
// connection reads numbers with, so the round trip cannot misread the
// decimal separator; that locale is the user's regional settings.
QString DuasCasas(double valor) {
  QLocale regional = MD_LEntr->ZConnection1.locale();
  regional.setNumberOptions(QLocale::OmitGroupSeparator);
  return regional.toString(valor, 'f', 2);
}

double Saldo(double valorFat, double valorPagto) {
  if (valorPagto < valorFat) return valorFat - valorPagto;
  return valorPagto - valorFat;
}

// The searches for the later invoices must see this row. The query keeps a
// posted row among its rows and in its locate index, so it is not read again
// whole after every insert: that re-read made the run grow with the square of
// the invoices, and nothing else looks at the rows before the query closes.
void GravarPendencia(db::Query& titulos, int numeroVenda, double qtdeItens) {
  const double valorFat = titulos.field("ValorFat").asDouble();
  const double valorPagto = titulos.field("ValorPagto").asDouble();
  db::Query& pendencias = MD_LEntr->QyPendenciasCli;
  pendencias.append();
  pendencias.field("NumeroVenda").setInt(numeroVenda);
  pendencias.field("NumeroCli").setInt(titulos.field("NumeroCli").asInt());
  pendencias.field("DataEmissao").setDate(titulos.field("Emissao").asDateTime().date());
  pendencias.field("QtdeItens").setDouble(qtdeItens);
  pendencias.field("ValorFat").setText(DuasCasas(valorFat));
  pendencias.field("ValorPagto").setText(DuasCasas(valorPagto));
  pendencias.field("Saldo").setText(DuasCasas(Saldo(valorFat, valorPagto)));
  pendencias.field("NumeroFat").setText(titulos.field("NumeroFat").asText());
  pendencias.post();
}

void EnfileirarVenda(int numeroVenda) {
  db::Query& fila = MD->ZQGerarPDPend;
  prepareStatement(
      fila, {"INSERT INTO GerarPDPend", "(NumeroVenda, IDVendedor)", "VALUES", "(:Par0, :Par1)"});
  fila.param(0).setInt(numeroVenda);
  fila.param(1).setInt(CodVendedorAtual);
  fila.execute();
  fila.close();
  fila.clearSql();
}

void PublicarTitulo(db::Query& titulos) {
  const int numeroVenda = titulos.field("NumeroVenda").asInt();
  if (MD_LEntr->QyPendenciasCli.locate("NumeroVenda", {numeroVenda})) return;
  const double qtdeItens = QuantidadeItens(numeroVenda);
  // Queued first: a pending row keeps its sale from being recorded again, so
  // a queue insert that failed after it would never be retried. The other
  // way round a failure can queue a sale twice, which the queue already
  // receives after every list generation.
  EnfileirarVenda(numeroVenda);
  GravarPendencia(titulos, numeroVenda, qtdeItens);
}

void PublicarTitulosCliente(int numeroCli) {
  AbrirTitulosPendentes(numeroCli);
  db::Query& titulos = MD->Query3;
  for (; !titulos.eof(); titulos.next()) PublicarTitulo(titulos);
}

void FecharEEsvaziar(db::Query& consulta) {
  consulta.close();
  consulta.clearSql();
}

void FecharConsultas() {
  MD_LEntr->QyGeral.close();
  FecharEEsvaziar(MD->Query1);
  FecharEEsvaziar(MD->Query3);
  FecharEEsvaziar(MD->Query4);
  FecharEEsvaziar(MD->Query5);
  MD_LEntr->QyPendenciasCli.close();
}

}  // namespace

void LiberarLista() {
  db::Query& geral = MD_LEntr->QyGeral;
  prepareStatement(geral, {"UPDATE", "listalancamentos" + tableSuffix(), "SET", "liberado = :Par0",
                           "WHERE", "liberado = :Par1"});
  geral.param(0).setText("S");
  geral.param(1).setText("N");
  geral.execute();
}

void PublicarPendencias() {
  AbrirLancamentos();
  AbrirPendencias();
  db::Query& lancamentos = MD_LEntr->QyGeral;
  for (; !lancamentos.eof(); lancamentos.next())
    PublicarTitulosCliente(lancamentos.field("NumeroCli").asInt());
  FecharConsultas();
}
