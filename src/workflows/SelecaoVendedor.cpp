#include "workflows/SelecaoVendedor.h"

#include "core/EstadoTrabalho.h"
#include "core/action_log.h"
#include "db/Bancos.h"
#include "db/salesperson_lock.h"
#include "platform/services.h"
#include "workflows/ClientesAServir.h"
#include "workflows/GerarLista.h"
#include "workflows/statements.h"

#include <QDateTime>
#include <optional>

namespace {

int CodigoDoItem(qint64 codigoVendedor) {
  return QString::number(codigoVendedor).toInt();
}

void RegistrarVendedor(EstadoTrabalho& estado, qint64 codigoVendedor, const QString& vendedorBras) {
  estado.codVendedor = CodigoDoItem(codigoVendedor);
  estado.vendedorBras = vendedorBras;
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
void RecriarTabelas(const Bancos& bancos, const EstadoTrabalho& estado, SalespersonLock& trava) {
  const bool removidas = bancos.lista.DeletarTabelas(estado.codVendedor);
  bancos.lista.LimparObjetosOrfaos();
  bancos.lista.CriarTabelas(estado.codVendedor);
  if (removidas && !bancos.lista.FaltaTabelaDoVendedor(estado.codVendedor))
    trava.registrarRecriacao(trava.hojeNoServidor());
}

void LimparListaDeOutraData(const Bancos& bancos, const EstadoTrabalho& estado) {
  if (bancos.lista.HaListaDeOutraData(estado.codVendedor, dispatchDateParameter(estado.dataSaida)))
    bancos.lista.LimparTabelas(estado.codVendedor);
}

// The list generation finds this row again by its start time, so the time is
// taken back from the inserted row, as the column holds it.
// (The status query's declared fields have no place for the start time
// alone.)
QTime AbrirStatusDaLista(const Bancos& bancos, const EstadoTrabalho& estado) {
  db::Query q(bancos.lista.conexao);
  prepareStatement(q,
                   {"INSERT INTO StatusLista (IdVendedor, DataSaida, HoraInicio, ListaFinalizada)",
                    "VALUES (:Par0, :Par1, :Par2, 'N')", "RETURNING HoraInicio"},
                   {estado.codVendedor, dispatchDateParameter(estado.dataSaida)});
  q.param(2).setTime(platform::services().clock->timeOfDay());
  q.open();
  return q.field(0).asTime();
}

}  // namespace

QList<ItemCliente> ClientesAServir(const Bancos& bancos, const EstadoTrabalho& estado) {
  db::Query q(bancos.lista.conexao);
  prepareStatement(
      q,
      QStringList{"EXECUTE BLOCK (saida TYPE OF COLUMN " +
                  TabelaDoVendedor(kListaLancamentos, estado.codVendedor) + ".datasaida = :Par0)"} +
          RetornosClientesAServir(estado.codVendedor) + QStringList{"AS", "BEGIN"} +
          LeituraClientesAServir(estado.codVendedor, "saida") + QStringList{"END"},
      {estado.dataSaida});
  q.open();
  return ItensClientesAServir(q);
}

ListaPreparada PrepararListaVendedor(const Bancos& bancos, EstadoTrabalho& estado,
                                     qint64 codigoVendedor, const QString& vendedorBras) {
  action_log::state(estado.codVendedor, estado.dataSaida);
  action_log::salesperson(codigoVendedor);
  VerificarCodigoVendedor(codigoVendedor);
  // Taken first: a desk told to wait keeps even its working state.
  action_log::step("trava do vendedor");
  SalespersonLock trava(CodigoDoItem(codigoVendedor), bancos.lista);
  RegistrarVendedor(estado, codigoVendedor, vendedorBras);
  // The previous status rows go, and the tables are looked at, in one
  // request; when their checks below have nothing to do, it opens the new
  // status row too.
  action_log::step("status anterior do vendedor");
  const bool recriar = RecriarHoje(trava);
  const std::optional<QTime> statusAberto =
      bancos.lista.AbrirVendedor(estado.codVendedor, dispatchDateParameter(estado.dataSaida),
                                 platform::services().clock->timeOfDay(), !recriar);
  action_log::step("tabelas do vendedor");
  if (recriar) RecriarTabelas(bancos, estado, trava);
  // A salesperson new to this database is listed on the first day, not on
  // the next Wednesday; existing tables and their rows stay as they are, and
  // a table that lost its generator or trigger gets it back.
  if (bancos.lista.FaltaTabelaDoVendedor(estado.codVendedor))
    bancos.lista.CriarTabelas(estado.codVendedor);
  bancos.lista.CriarCamposTabelas(estado.codVendedor);
  action_log::step("lista de outra data");
  LimparListaDeOutraData(bancos, estado);
  action_log::step("abertura do status da lista");
  const QTime horaInicio = statusAberto ? *statusAberto : AbrirStatusDaLista(bancos, estado);
  ListaPreparada lista;
  action_log::step("geração da lista");
  // The clients come with the generation's last request, when it ran.
  std::optional<QList<ItemCliente>> clientes;
  lista.avisos = GerarLista(bancos, estado, horaInicio, &clientes);
  action_log::step("clientes a servir");
  lista.clientes = clientes ? *clientes : ClientesAServir(bancos, estado);
  trava.release();
  return lista;
}
