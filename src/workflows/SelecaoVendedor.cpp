#include "workflows/SelecaoVendedor.h"

#include "core/EstadoTrabalho.h"
#include "db/ModuloDados_LEntr.h"
#include "platform/services.h"
#include "workflows/GerarLista.h"
#include "workflows/statements.h"

#include <QDateTime>

namespace {

void RegistrarVendedor(qint64 codigoVendedor, const QString& vendedorBras) {
  CodVendedorAtual = QString::number(codigoVendedor).toInt();
  VendedorBrasAtual = vendedorBras;
}

// `comando` over the status rows of the current salesperson and departure
// date.
void PrepararStatusDoVendedor(db::Query& q, const QString& comando) {
  prepareStatement(
      q, {comando, "FROM statuslista", "WHERE", "idvendedor = :Par0 and", "datasaida  = :Par1"});
  q.param(0).setInt(CodVendedorAtual);
  q.param(1).setDateTime(dispatchDateParameter());
}

void AbrirStatusDoVendedor(db::Query& q) {
  PrepararStatusDoVendedor(q, "SELECT *");
  q.open();
}

// Counted before the delete so that only the first selection of a Wednesday
// for this salesperson and date rebuilds the tables: a later one must keep
// what was released and recorded since.
bool ListaJaIniciada() {
  db::Query& q = MD_LEntr->QyStatusLista;
  AbrirStatusDoVendedor(q);
  return !q.eof();
}

void ApagarStatusDoVendedor() {
  db::Query& q = MD_LEntr->QyStatusLista;
  PrepararStatusDoVendedor(q, "DELETE");
  q.execute();
}

bool HojeEQuarta() {
  return DiaDaSemana(platform::services().clock->today()) == "QUARTA";
}

void RecriarTabelas() {
  MD_LEntr->DeletarTabelas();
  MD_LEntr->LimparObjetosOrfaos();
  MD_LEntr->CriarTabelas();
}

void LimparListaDeOutraData() {
  db::Query& q = MD_LEntr->QyListaLancamentos;
  prepareStatement(
      q, {"SELECT *", "FROM listalancamentos" + tableSuffix(), "WHERE", "datasaida <> :Par0"});
  q.param(0).setDateTime(dispatchDateParameter());
  q.open();
  if (!q.eof()) MD_LEntr->LimparTabelas();
  q.close();
}

// The list generation finds this row again by its start time, so the time is
// taken back from the posted row, as the column holds it.
void AbrirStatusDaLista() {
  db::Query& q = MD_LEntr->QyStatusLista;
  AbrirStatusDoVendedor(q);
  q.insert();
  q.field("IdVendedor").setInt(CodVendedorAtual);
  q.field("DataSaida").setDateTime(dispatchDateParameter());
  q.field("HoraInicio").setTime(platform::services().clock->timeOfDay());
  q.field("ListaFinalizada").setText("N");
  q.post();
  HoraInicioLista = q.field("HoraInicio").asTime();
}

ItemCliente ItemDoLancamento(db::Query& lancamentos) {
  db::Query& clientes = MD_LEntr->QyCadClientes;
  prepareStatement(clientes,
                   {"SELECT *", "FROM cadclientesent" + tableSuffix(), "WHERE numerocli = :Par0"});
  clientes.param(0).setInt(lancamentos.field("numerocli").asInt());
  clientes.open();

  ItemCliente item;
  if (clientes.eof()) {
    item.texto = " - ";
  } else {
    item.texto = clientes.field("numerocli").asText() + " - " + clientes.field("nome").asText();
  }
  item.numeroVenda = lancamentos.field("numerovenda").asInt64();
  return item;
}

}  // namespace

QList<ItemCliente> ClientesAServir() {
  db::Query& q = MD_LEntr->QyListaLancamentos;
  prepareStatement(
      q, {"SELECT *", "FROM listalancamentos" + tableSuffix(), "WHERE", "datasaida = :Par0"});
  q.param(0).setDate(DataSaidaAtual);
  q.open();

  QList<ItemCliente> itens;
  for (q.first(); !q.eof(); q.next()) {
    if (q.field("liberado").asText() != "S") itens.append(ItemDoLancamento(q));
  }
  MD_LEntr->QyCadClientes.close();
  return itens;
}

ListaPreparada PrepararListaVendedor(qint64 codigoVendedor, const QString& vendedorBras) {
  VerificarCodigoVendedor(codigoVendedor);
  RegistrarVendedor(codigoVendedor, vendedorBras);
  const bool jaIniciada = ListaJaIniciada();
  ApagarStatusDoVendedor();
  if (!jaIniciada && HojeEQuarta()) RecriarTabelas();
  // A salesperson new to this database is listed on the first day, not on
  // the next Wednesday; existing tables and their rows stay as they are.
  if (MD_LEntr->FaltaTabelaDoVendedor()) MD_LEntr->CriarTabelas();
  MD_LEntr->CriarCamposTabelas();
  LimparListaDeOutraData();
  AbrirStatusDaLista();
  ListaPreparada lista;
  lista.avisos = GerarLista();
  lista.clientes = ClientesAServir();
  return lista;
}
