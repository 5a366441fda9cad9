#include "workflows/SelecaoVendedor.h"

#include "core/EstadoTrabalho.h"
#include "core/action_log.h"
#include "db/ModuloDados_LEntr.h"
#include "db/salesperson_lock.h"
#include "platform/services.h"
#include "workflows/GerarLista.h"
#include "workflows/clients_to_serve.h"
#include "workflows/statements.h"

#include <QDateTime>
#include <optional>

namespace {

int CodigoDoItem(qint64 codigoVendedor) {
  return QString::number(codigoVendedor).toInt();
}

void RegistrarVendedor(qint64 codigoVendedor, const QString& vendedorBras) {
  CodVendedorAtual = CodigoDoItem(codigoVendedor);
  VendedorBrasAtual = vendedorBras;
}

// The rebuild drops the tables under every desk that shows this salesperson's
// list, so it happens once per Wednesday: the lock row remembers the day, for
// every desk and every dispatch date, and a later selection keeps what was
// released and recorded since. The Wednesday is the delivery-list server's:
// a desk whose clock is a day off neither rebuilds on the wrong day nor
// records that week's rebuild as done.
bool RecriarHoje(const SalespersonLock& trava) {
  const QDate hoje = trava.hojeNoServidor();
  return DiaDaSemana(hoje) == "QUARTA" && trava.recriadaEm() != hoje;
}

// Recorded only when it happened: a table that could not be dropped (another
// program keeps it in use), or that is not whole again, leaves the rebuild to
// the next selection.
void RecriarTabelas(SalespersonLock& trava) {
  const bool removidas = MD_LEntr->DeletarTabelas();
  MD_LEntr->LimparObjetosOrfaos();
  MD_LEntr->CriarTabelas();
  if (removidas && !MD_LEntr->FaltaTabelaDoVendedor())
    trava.registrarRecriacao(trava.hojeNoServidor());
}

void LimparListaDeOutraData() {
  if (MD_LEntr->HaListaDeOutraData(dispatchDateParameter())) MD_LEntr->LimparTabelas();
}

// The list generation finds this row again by its start time, so the time is
// taken back from the inserted row, as the column holds it.
// (The status query's declared fields have no place for the start time
// alone.)
void AbrirStatusDaLista() {
  db::Query q(MD_LEntr->ZConnection1);
  prepareStatement(q,
                   {"INSERT INTO StatusLista (IdVendedor, DataSaida, HoraInicio, ListaFinalizada)",
                    "VALUES (:Par0, :Par1, :Par2, 'N')", "RETURNING HoraInicio"},
                   {CodVendedorAtual, dispatchDateParameter()});
  q.param(2).setTime(platform::services().clock->timeOfDay());
  q.open();
  HoraInicioLista = q.field(0).asTime();
  q.close();
}

}  // namespace

QList<ItemCliente> ClientesAServir() {
  db::Query q(MD_LEntr->ZConnection1);
  prepareStatement(q,
                   QStringList{"EXECUTE BLOCK (saida TYPE OF COLUMN " +
                               TabelaDoVendedor(kListaLancamentos) + ".datasaida = :Par0)"} +
                       RetornosClientesAServir() + QStringList{"AS", "BEGIN"} +
                       LeituraClientesAServir("saida") + QStringList{"END"},
                   {DataSaidaAtual});
  q.open();
  return ItensClientesAServir(q);
}

ListaPreparada PrepararListaVendedor(qint64 codigoVendedor, const QString& vendedorBras) {
  action_log::salesperson(codigoVendedor);
  VerificarCodigoVendedor(codigoVendedor);
  // Taken first: a desk told to wait keeps even its working state.
  action_log::step("trava do vendedor");
  SalespersonLock trava(CodigoDoItem(codigoVendedor));
  RegistrarVendedor(codigoVendedor, vendedorBras);
  // The previous status rows go, and the tables are looked at, in one
  // request; when their checks below have nothing to do, it opens the new
  // status row too.
  action_log::step("status anterior do vendedor");
  const bool recriar = RecriarHoje(trava);
  const std::optional<QTime> statusAberto = MD_LEntr->AbrirVendedor(
      dispatchDateParameter(), platform::services().clock->timeOfDay(), !recriar);
  action_log::step("tabelas do vendedor");
  if (recriar) RecriarTabelas(trava);
  // A salesperson new to this database is listed on the first day, not on
  // the next Wednesday; existing tables and their rows stay as they are, and
  // a table that lost its generator or trigger gets it back.
  if (MD_LEntr->FaltaTabelaDoVendedor()) MD_LEntr->CriarTabelas();
  MD_LEntr->CriarCamposTabelas();
  action_log::step("lista de outra data");
  LimparListaDeOutraData();
  action_log::step("abertura do status da lista");
  if (statusAberto)
    HoraInicioLista = *statusAberto;
  else
    AbrirStatusDaLista();
  ListaPreparada lista;
  action_log::step("geração da lista");
  // The clients come with the generation's last request, when it ran.
  std::optional<QList<ItemCliente>> clientes;
  lista.avisos = GerarLista(&clientes);
  action_log::step("clientes a servir");
  lista.clientes = clientes ? *clientes : ClientesAServir();
  trava.release();
  return lista;
}
